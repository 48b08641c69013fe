#include "platform/sim/ShotScript.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sim/Random.h"
#include "platform/sim/ToyCar.h"

namespace sim {

namespace {

// How late the player's eyes follow the car (seconds).
constexpr double kFollowLag = 0.35;
// The phone keeps this far from the walls and above what it would otherwise be inside (metres).
constexpr float kClearance = 0.08f;
constexpr float kLowestPhone = 0.05f, kHighestPhone = 1.7f;
// How fast a hand carries the phone to where the player wants it: it closes most of the way in
// this time (seconds), never faster than kFastestHand (metres a second).
constexpr double kHandLag = 0.25;
constexpr float kFastestHand = 1.5f;
constexpr std::uint64_t kMoveStream = 0x5107, kFlickStream = 0xF11C;

float smoothstep(float t) { return t * t * (3 - 2 * t); }

// How far along `offset` from `from` the phone may go and stay inside the walls: 0 … 1.
float insideShare(Vec3 from, Vec3 offset, float halfWidth, float halfDepth) {
  float share = 1;
  auto limit = [&](float at, float step, float half) {
    if (at + step > half) share = std::min(share, (half - at) / step);
    if (at + step < -half) share = std::min(share, (-half - at) / step);
  };
  limit(from.x, offset.x, halfWidth);
  limit(from.z, offset.z, halfDepth);
  return std::max(share, 0.0f);
}

// The nearest point just outside a (yaw-turned) shape's box from a point inside it.
Vec3 outOf(const Shape& shape, Vec3 inside) {
  constexpr float kJustOutside = 0.005f;
  Vec3 local = shape.pose.inverseApply(inside);
  const Vec3 half = shape.size * 0.5f;
  const float gaps[3] = {half.x - std::fabs(local.x), half.y - std::fabs(local.y), half.z - std::fabs(local.z)};
  const int axis = static_cast<int>(std::min_element(gaps, gaps + 3) - gaps);
  float* coordinate = axis == 0 ? &local.x : axis == 1 ? &local.y : &local.z;
  const float halfSize = axis == 0 ? half.x : axis == 1 ? half.y : half.z;
  *coordinate = std::copysign(halfSize + kJustOutside, *coordinate);
  return shape.pose.apply(local);
}

}  // namespace

ShotScript::ShotScript(std::uint64_t seed, ShotScriptOptions options) : m_seed(seed), m_options(options) {}

const ShotScript::Move& ShotScript::move(std::size_t index) {
  while (m_moves.size() <= index) {
    const std::size_t i = m_moves.size();
    Random rng(mixSeed(m_seed, kMoveStream + i));
    Move m;
    const Move* previous = i > 0 ? &m_moves.back() : nullptr;
    m.time = previous ? previous->time + m_options.shortestHold +
                            rng.unit() * (m_options.longestHold - m_options.shortestHold)
                      : 0;
    // The player walks around the car rather than jumping from side to side.
    m.azimuth = previous ? previous->azimuth + rng.uniform(-100, 100) : rng.uniform(0, 360);
    // Even in scale: as many frames from 0.2 to 0.6 m as from 1 to 3 m.
    m.distance = m_options.nearest * std::pow(m_options.farthest / m_options.nearest, static_cast<float>(rng.unit()));
    m.elevation = rng.uniform(m_options.lowest, m_options.highest);
    m.roll = rng.uniform(-12, 12);
    if (rng.unit() < m_options.lookAway) {
      const float away = rng.uniform(0, 360) * engine::kDegToRad;
      m.aimOffset = Vec3{std::sin(away), 0, std::cos(away)} * (m.distance * rng.uniform(0.7f, 1.3f));
    } else {
      m.aimOffset = Vec3{rng.uniform(-1, 1), rng.uniform(-0.5f, 0.5f), rng.uniform(-1, 1)} * (0.12f * m.distance);
    }
    m_moves.push_back(m);
  }
  return m_moves[index];
}

Pose ShotScript::phonePose(const Room& room, double time, double step) {
  std::size_t i = 0;
  while (move(i + 1).time <= time) ++i;
  const Move& a = move(i);
  const Move& b = move(i + 1);
  const float t = smoothstep(static_cast<float>((time - a.time) / (b.time - a.time)));
  const auto mix = [t](float x, float y) { return x + (y - x) * t; };
  const float distance = a.distance * std::pow(b.distance / a.distance, t);
  const float elevation = mix(a.elevation, b.elevation) * engine::kDegToRad;
  const Vec3 target = m_followed + Vec3{0, ToyCarGeometry::kHeight / 2, 0} + lerp(a.aimOffset, b.aimOffset, t);

  // The way from the car to the phone; another side of the car when the walls are in the way,
  // and nearer at the same angle when they still are.
  const RoomDescription& d = room.description();
  const float halfWidth = d.floor.width / 2 - kClearance, halfDepth = d.floor.depth / 2 - kClearance;
  Vec3 away;
  float share = -1;
  for (float turn : {0.0f, 180.0f, 90.0f, -90.0f}) {
    const float azimuth = (mix(a.azimuth, b.azimuth) + turn) * engine::kDegToRad;
    const Vec3 candidate =
        Vec3{std::sin(azimuth) * std::cos(elevation), std::sin(elevation), std::cos(azimuth) * std::cos(elevation)} *
        distance;
    const float s = insideShare(m_followed, candidate, halfWidth, halfDepth);
    if (s > share + 0.2f) share = s, away = candidate;
  }
  Vec3 wanted = m_followed + away * share;
  wanted.y = std::clamp(wanted.y, kLowestPhone, kHighestPhone);
  // Nobody holds a phone inside the furniture: over it, then.
  for (const Shape& s : room.scene().shapes())
    if (s.role != ShapeRole::Wall && contains(s, wanted)) wanted.y = s.pose.position.y + s.size.y / 2 + kClearance;

  // The hand follows, quickly but not in a jump, and around what is in its way.
  if (step <= 0) {
    m_phone = wanted;
  } else {
    Vec3 closer = (wanted - m_phone) * static_cast<float>(1 - std::exp(-step / kHandLag));
    const float longest = kFastestHand * static_cast<float>(step);
    if (closer.length() > longest) closer = closer.normalized() * longest;
    m_phone = m_phone + closer;
    for (const Shape& s : room.scene().shapes())
      if (s.role != ShapeRole::Wall && contains(s, m_phone)) m_phone = outOf(s, m_phone);
  }
  const Vec3 position = m_phone;
  Pose pose = lookAt(position, target);
  pose.rotation = (pose.rotation * Quat::angleAxis(mix(a.roll, b.roll), Vec3::forward())).normalized();
  return pose;
}

void ShotScript::advance(Room& room, double time) {
  if (!m_started) {
    m_started = true;
    m_time = time;
    m_followed = room.carPose().position;
    Random rng(mixSeed(m_seed, kFlickStream));
    m_nextFlick = time + 0.3 + rng.unit();
  }
  if (time < m_time) return;
  if (time >= m_nextFlick && room.carAtRest()) {
    Random rng(mixSeed(m_seed, kFlickStream + static_cast<std::uint64_t>(++m_flicks)));
    // Mostly toward the middle of the room, so the car spends its time on the floor, not at the walls.
    const RoomDescription& d = room.description();
    const Vec3 goal{rng.uniform(-0.3f, 0.3f) * d.floor.width, 0, rng.uniform(-0.3f, 0.3f) * d.floor.depth};
    Vec3 way = goal - room.carPose().position;
    way.y = 0;
    if (way.length() < 0.1f) way = yawRotation(rng.uniform(0, 360)) * Vec3::forward();
    room.flick(way.normalized(), rng.uniform(m_options.slowest, m_options.fastest));
    m_nextFlick = std::numeric_limits<double>::infinity();
  }
  const double step = time - m_time;
  m_time = time;
  room.advanceTo(time);
  if (std::isinf(m_nextFlick) && room.carAtRest()) {
    Random rng(mixSeed(m_seed, kFlickStream + 0x100 + static_cast<std::uint64_t>(m_flicks)));
    m_nextFlick = time + m_options.shortestRest + rng.unit() * (m_options.longestRest - m_options.shortestRest);
  }
  const Vec3 car = room.carPose().position;
  m_followed = m_followed + (car - m_followed) * static_cast<float>(1 - std::exp(-step / kFollowLag));
  room.phone().setPose(phonePose(room, time, step));
}

}  // namespace sim
