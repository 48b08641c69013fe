/*
 * Emits particles from a sphere into a cone and ages them in game time. Each update first moves
 * and removes the existing particles, then walks the emission cycle and emits the bursts and the
 * steady rate due in that span. The random numbers come from one seeded generator that Play()
 * resets, so the order of draws decides how a run looks. Emission and playing are separate: a
 * system that does not loop stops emitting at the end of its cycle but plays on until its last
 * particle is gone.
 */
#include "platform/media/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace media {

namespace {

engine::Color lerp(engine::Color a, engine::Color b, float f) {
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

// Two unit vectors that make a right-handed frame with `n`.
std::pair<engine::Vec3, engine::Vec3> basisAround(engine::Vec3 n) {
  // Up is no use as a helper when `n` is nearly vertical, as the cross product would shrink
  // towards zero.
  const engine::Vec3 helper = std::abs(n.y) < 0.99f ? engine::Vec3::up() : engine::Vec3::right();
  const engine::Vec3 u = cross(helper, n).normalized();
  return {u, cross(n, u)};
}

}  // namespace

float ParticleSystem::random01() {
  if (!m_random) m_random.emplace(static_cast<std::uint32_t>(seed));
  // Drops the low 8 bits and divides by 2^24, so a 32-bit draw lands in 0 to just below 1 and fits
  // a float exactly.
  return static_cast<float>((*m_random)() >> 8) * (1.0f / 16777216.0f);
}

engine::Vec3 ParticleSystem::randomUnitVector() {
  // An even spread of z together with an even angle covers the sphere evenly, without crowding at
  // the poles.
  const float z = 2 * random01() - 1;
  const float phi = 2 * std::numbers::pi_v<float> * random01();
  const float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

engine::Vec3 ParticleSystem::randomDirection() {
  const engine::Vec3 axis = transform().transformDirection(direction).normalized();
  const float cosMax = std::cos(std::clamp(coneAngle, 0.0f, 180.0f) * std::numbers::pi_v<float> / 180);
  // The angle is measured from the axis: 0 gives the axis itself, 180 the whole sphere. Picking
  // the cosine evenly spreads directions evenly over the cap; at 90 degrees a draw of 0.25 gives
  // 0.75.
  const float c = 1 - random01() * (1 - cosMax);
  const float s = std::sqrt(std::max(0.0f, 1 - c * c));
  const float phi = 2 * std::numbers::pi_v<float> * random01();
  const auto [u, v] = basisAround(axis);
  return axis * c + u * (s * std::cos(phi)) + v * (s * std::sin(phi));
}

void ParticleSystem::Play() {
  if (m_playing) return;
  m_random.reset();
  m_playing = m_emitting = true;
  m_time = 0;
  m_rateCarry = 0;
}

// Particles already out remain and go on ageing in update(); Clear() removes them.
void ParticleSystem::Stop() { m_playing = m_emitting = false; }

void ParticleSystem::Clear() { m_particles.clear(); }

void ParticleSystem::Emit(int count) {
  const engine::Vec3 origin = transform().position();
  for (int i = 0; i < count && static_cast<int>(m_particles.size()) < maxParticles; ++i) {
    Particle p;
    // The cube root fills the sphere evenly, since volume grows with the cube of the radius: a
    // draw of 0.125 lands at half the radius.
    p.position = origin + randomUnitVector() * (shapeRadius * std::cbrt(random01()));
    p.velocity = randomDirection() * pick(startSpeed);
    // The lower limit keeps age() from dividing by zero.
    p.lifetime = std::max(pick(startLifetime), 1e-3f);
    p.startSize = p.size = pick(startSize);
    p.color = startColor;
    m_particles.push_back(p);
  }
}

void ParticleSystem::onEnable() {
  if (playOnAwake) Play();
}

void ParticleSystem::age(Particle& p, float dt) const {
  p.velocity = p.velocity + gravity * dt;
  p.position = p.position + p.velocity * dt;
  const float f = std::min(p.age / p.lifetime, 1.0f);
  // endSize is a factor on the start size: size 2 with endSize 0.5 is 1.5 at half the lifetime.
  p.size = p.startSize * (1 + (endSize - 1) * f);
  p.color = lerp(startColor, endColor, f);
}

// Bursts due in [from, to) of the cycle, then the rate's particles for that span.
void ParticleSystem::emitDuring(float from, float to) {
  // The end is left out so that a burst on the border of two spans fires once.
  for (const ParticleBurst& b : bursts)
    if (b.time >= from && b.time < to) Emit(b.count);
  // Carries the fraction over: at a rate of 10 and frames of 0.016 s, 0.16 is added each time, and
  // the seventh frame reaches 1.12, emits one particle and keeps 0.12.
  m_rateCarry += std::max(rateOverTime, 0.0f) * (to - from);
  const auto whole = static_cast<int>(m_rateCarry);
  m_rateCarry -= static_cast<float>(whole);
  Emit(whole);
}

void ParticleSystem::update() {
  const float dt = time().deltaTime();
  for (Particle& p : m_particles) {
    p.age += dt;
    age(p, dt);
  }
  std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.lifetime; });

  if (m_emitting) {
    // A cycle of zero length would never use up the remaining time below.
    const float cycle = std::max(duration, 1e-3f);
    float remaining = dt;
    // A frame may cross the end of a cycle (and, for a short looping one, several).
    for (int wraps = 0; wraps < 1000; ++wraps) {
      const float end = m_time + remaining;
      if (end < cycle) {
        emitDuring(m_time, end);
        m_time = end;
        break;
      }
      // With a cycle of 1 s, a frame of 0.3 s starting at 0.9 covers 0.9 to 1 here and, when
      // looping, 0 to 0.2 in the next round.
      emitDuring(m_time, cycle);
      if (!looping) {
        m_time = cycle;
        m_emitting = false;
        break;
      }
      remaining = end - cycle;
      m_time = 0;
    }
  }
  if (m_playing && !m_emitting && m_particles.empty()) m_playing = false;
}

}  // namespace media
