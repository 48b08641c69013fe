// Particle systems: emission over a duration, stopping, bursts, lifetimes, motion, the emission
// shape, seeds, and systems as data.
#include <numbers>

#include "MediaTestSupport.h"

namespace mediatest {
namespace {

// Every test starts from a system that emits nothing by itself and whose particles live 10 s, then
// turns on just the rate, bursts or shape it is about. Time moves only through steps of the
// runtime, so the number and age of the particles can be worked out by hand. Tests that need
// particles to die set a shorter lifetime.
class Particles : public MediaTest {
 protected:
  media::ParticleSystem& system(const std::string& name = "Effect") {
    auto& p = rt.createObject(name).addComponent<media::ParticleSystem>();
    p.playOnAwake = false;
    p.startLifetime = {10, 10};
    p.rateOverTime = 0;
    return p;
  }
  static float oldest(const media::ParticleSystem& p) {
    float age = 0;
    for (const auto& q : p.particles()) age = std::max(age, q.age);
    return age;
  }
};

TEST_F(Particles, EmitsAtItsRateForItsDurationAndStopsPlayingWhenTheLastParticleDies) {
  auto& p = system();
  p.looping = false;
  p.duration = 1;
  p.rateOverTime = 8;  // one particle per frame of 1/8 s
  p.startLifetime = {0.3f, 0.3f};
  p.Play();
  std::size_t most = 0;
  for (int frame = 1; frame <= 8; ++frame) {
    rt.step(0.125f);
    most = std::max(most, p.particles().size());
    EXPECT_LT(oldest(p), 0.3f);  // none outlives its lifetime
  }
  EXPECT_EQ(most, 3u);  // ages 0, 1/8 and 2/8 s
  // Eight frames of 1/8 s have used up the duration of 1 s.
  EXPECT_FALSE(p.isEmitting());
  EXPECT_TRUE(p.isPlaying());  // until its particles are gone
  // The last particle came in frame 8 at age 0. Two more frames bring it to 0.25 s, still under
  // 0.3; the third brings it to 0.375 and it is gone.
  steps(2, 0.125f);
  EXPECT_EQ(p.particles().size(), 1u);
  rt.step(0.125f);
  EXPECT_TRUE(p.particles().empty());
  EXPECT_FALSE(p.isPlaying());
}

TEST_F(Particles, StopEndsEmissionWhileParticlesLiveOutAndEmitWorksAnyTime) {
  auto& p = system();
  p.rateOverTime = 100;
  p.maxParticles = 30;
  p.Play();
  rt.step(0.125f);
  const std::size_t alive = p.particles().size();
  EXPECT_EQ(alive, 12u);  // 100 a second: 12.5 in the first frame, the half carried over
  p.Play();               // already playing: nothing changes
  rt.step(0.125f);
  // The carried half completes a particle: 12.5 + 12.5 gives 25, where dropping it would give 24.
  EXPECT_EQ(p.particles().size(), 25u);
  p.Stop();
  // After Stop the system counts as not playing though 25 particles are alive, unlike one whose
  // duration has run out.
  EXPECT_FALSE(p.isPlaying());
  rt.step(0.125f);
  EXPECT_EQ(p.particles().size(), 25u);

  // 25 alive and 10 more would make 35; the limit cuts that to 30.
  p.Emit(10);  // up to maxParticles alive
  EXPECT_EQ(p.particles().size(), 30u);
  p.Clear();
  EXPECT_TRUE(p.particles().empty());
}

TEST_F(Particles, BurstsComeInEveryCycleOfALoop) {
  auto& p = system();
  p.duration = 0.5f;
  p.bursts = {{0, 5}, {0.25f, 2}};
  p.Play();
  std::vector<std::size_t> counts;
  for (int frame = 0; frame < 8; ++frame) {
    rt.step(0.125f);
    counts.push_back(p.particles().size());
  }
  // A cycle is four frames. A burst due exactly at a frame's end falls in the next frame: the
  // clock reads 0.25 after the second frame, yet the two particles come in the third. Frame 5
  // opens the second cycle with 5 more.
  EXPECT_EQ(counts, (std::vector<std::size_t>{5, 5, 7, 7, 12, 12, 14, 14}));
  EXPECT_TRUE(p.isPlaying());

  // A frame longer than a cycle still gives every burst of the cycles it crosses.
  p.Stop();
  p.Clear();
  // Playing again puts the clock back to 0, so the bursts at 0 and 0.25 s both fall in the one
  // step: 5 + 2.
  p.Play();
  rt.step(0.3f);
  EXPECT_EQ(p.particles().size(), 7u);
}

TEST_F(Particles, ParticlesFallUnderGravityAndChangeSizeAndColourOverTheirLife) {
  auto& p = system();
  p.object().transform().setPosition({1, 2, 3});
  p.object().transform().setEulerAngles({0, 90, 0});
  p.direction = {0, 0, 1};  // the object's forward: world +X after the turn
  p.coneAngle = 0;
  p.startSpeed = {4, 4};
  p.gravity = {0, -8, 0};
  p.startLifetime = {1, 1};
  p.startSize = {2, 2};
  // A factor on the start size, not a size: 2 * 0.5 makes the particle end at 1.
  p.endSize = 0.5f;
  p.startColor = {1, 0, 0, 1};
  p.endColor = {0, 0, 1, 0};
  p.Emit(1);
  steps(4, 0.125f);
  const media::Particle& q = p.particles().at(0);
  // Velocity first, then position, each frame: y falls by 8/64 * (1 + 2 + 3 + 4).
  EXPECT_NEAR(q.position.x, 1 + 4 * 0.5f, 1e-4f);
  // Moving before accelerating would add 0 + 1 + 2 + 3 instead, a fall of 0.75 rather than 1.25.
  EXPECT_NEAR(q.position.y, 2 - 8.0f / 64 * 10, 1e-4f);
  EXPECT_NEAR(q.position.z, 3, 1e-4f);
  EXPECT_NEAR(q.velocity.y, -4, 1e-4f);
  EXPECT_FLOAT_EQ(q.size, 1.5f);  // halfway from 2 to 1
  EXPECT_FLOAT_EQ(q.color.r, 0.5f);
  EXPECT_FLOAT_EQ(q.color.b, 0.5f);
  EXPECT_FLOAT_EQ(q.color.a, 0.5f);
}

TEST_F(Particles, EveryParticleStartsInsideTheShapeAndTheCone) {
  for (float cone : {0.0f, 30.0f, 90.0f, 180.0f}) {
    SCOPED_TRACE(cone);
    auto& p = system();
    p.object().transform().setPosition({0, 10, 0});
    p.shapeRadius = 2;
    p.coneAngle = cone;
    p.Emit(200);
    for (const auto& q : p.particles()) {
      ASSERT_LE(engine::distance(q.position, {0, 10, 0}), 2.0001f);
      // The angle is taken from +Y, where a system points if no direction is set. Rounding can
      // push the cosine just past 1, for which acos gives NaN, hence the clamp.
      const float angle =
          std::acos(std::clamp(q.velocity.normalized().y, -1.0f, 1.0f)) * 180 / std::numbers::pi_v<float>;
      ASSERT_LE(angle, cone + 0.01f);
      ASSERT_NEAR(q.velocity.length(), 5, 1e-4f);  // the default speed
    }
  }
}

TEST_F(Particles, TheSameSeedMovesTheSameWayAndPlayingAgainReplaysIt) {
  auto run = [&](media::ParticleSystem& p) {
    p.rateOverTime = 40;
    p.startSpeed = {1, 9};
    p.startLifetime = {0.2f, 2};
    p.coneAngle = 60;
    p.gravity = {0, -9.8f, 0};
    // Play changes nothing on a system that is playing, so a used one must be stopped and emptied
    // first to start over.
    p.Stop();
    p.Clear();
    p.Play();
    steps(10, 0.05f);
    std::vector<float> trace;
    for (const auto& q : p.particles())
      trace.insert(trace.end(), {q.position.x, q.position.y, q.position.z, q.lifetime});
    return trace;
  };
  auto& a = system("A");
  auto& b = system("B");
  a.seed = b.seed = 42;
  const auto first = run(a);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(run(b), first);
  // The second run of the same system must restart its random sequence from the seed; going on
  // from where the first run left it would give another trace.
  EXPECT_EQ(run(a), first);
  b.seed = 43;
  EXPECT_NE(run(b), first);
}

TEST_F(Particles, SystemsFromDataPlayOnAwake) {
  build(R"([{"name": "Confetti", "components": [{"type": "ParticleSystem", "duration": 0.5, "looping": false,
    "startLifetime": [0.5, 1], "startSpeed": 3, "rateOverTime": 0, "bursts": [{"time": 0, "count": 20}],
    "startColor": [1, 0.5, 0], "seed": 7}]}])");
  auto& p = *rt.find("Confetti")->getComponent<media::ParticleSystem>();
  EXPECT_TRUE(p.isPlaying());
  // The burst at time 0 is emitted by the first step, not by the build.
  rt.step(0.01f);
  ASSERT_EQ(p.particles().size(), 20u);
  for (const auto& q : p.particles()) EXPECT_TRUE(q.lifetime >= 0.5f && q.lifetime <= 1) << q.lifetime;
  // 1.11 s in all, past the longest lifetime of 1 s and the duration of 0.5 s.
  steps(110, 0.01f);
  EXPECT_FALSE(p.isPlaying());
}

}  // namespace
}  // namespace mediatest
