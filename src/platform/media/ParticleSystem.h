#pragma once
// Particle effects: particles emitted from a scene object at a rate and in bursts, moving in world
// space under gravity until their lifetime is over, in game time. The renderer draws `particles()`.
// The random draws come from `seed`, so an effect played the same way moves the same way.
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace media {

// A value drawn evenly between min and max for each particle.
struct Range {
  float min = 0, max = 0;
};

struct ParticleBurst {
  float time = 0;  // seconds into each cycle of the duration
  int count = 0;
};

struct Particle {
  engine::Vec3 position;        // world units
  engine::Vec3 velocity;        // world units per second
  float age = 0, lifetime = 1;  // seconds
  float startSize = 1, size = 1;
  engine::Color color;
};

class ParticleSystem : public engine::Component {
 public:
  float duration = 5;  // seconds of one cycle of emission
  bool looping = true;
  bool playOnAwake = true;  // play each time the system becomes active and enabled
  int maxParticles = 1000;
  Range startLifetime{1, 1};
  Range startSpeed{5, 5};
  Range startSize{1, 1};
  engine::Color startColor, endColor;  // over each particle's life
  float endSize = 1;                   // size at the end of a life, over the start size
  engine::Vec3 gravity;                // world units per second², world axes
  float rateOverTime = 10;             // particles per second while emitting
  std::vector<ParticleBurst> bursts;
  float shapeRadius = 0;            // emitted anywhere inside this sphere around the object
  engine::Vec3 direction{0, 1, 0};  // in the object's axes
  float coneAngle = 25;             // degrees around `direction`; 180: every way
  int seed = 1;

  // Starts a cycle of emission (nothing when already playing); draws start again from `seed`.
  void Play();
  // Stops emitting; particles alive live out their lifetime.
  void Stop();
  // Removes every particle.
  void Clear();
  // Emits `count` particles now, playing or not (up to maxParticles alive).
  void Emit(int count);

  // From Play until Stop, or until a cycle that does not loop is over and its particles are gone.
  bool isPlaying() const { return m_playing; }
  bool isEmitting() const { return m_emitting; }
  float playbackTime() const { return m_time; }  // seconds into the current cycle
  const std::vector<Particle>& particles() const { return m_particles; }

 protected:
  void onEnable() override;
  void update() override;

 private:
  float random01();
  float pick(Range r) { return r.min + (r.max - r.min) * random01(); }
  engine::Vec3 randomUnitVector();
  engine::Vec3 randomDirection();
  void emitDuring(float from, float to);
  void age(Particle& p, float dt) const;

  std::optional<std::mt19937> m_random;  // seeded on first use
  std::vector<Particle> m_particles;
  bool m_playing = false, m_emitting = false;
  float m_time = 0;
  float m_rateCarry = 0;  // a share of a particle left over from the last frame
};

}  // namespace media
