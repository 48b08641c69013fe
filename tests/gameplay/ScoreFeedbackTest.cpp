// Score feedback: the score effect at the car, the points effect's star and trail in real time,
// the win animation's confetti and sounds, the start zone's ending and the billboard.
#include <string>

#include "GameplayFixture.h"
#include "platform/media/Animation.h"
#include "platform/media/Animator.h"
#include "platform/media/ParticleSystem.h"
#include "platform/render/Camera.h"

namespace wreckroom::testing {
namespace {

using Feedback = Gameplay;

// Follows the effects that accompany scoring, from the moment something sets them off to where and
// when they show. Touches are made by driving the car into triggers, the win effects by events on
// an animation clip, and the points effect by waits that run on while the game is paused. The
// tests step just short of an expected moment and then past it, so their step sizes and run times
// are tied to the delays in the scene text.
TEST_F(Feedback, TheScoreEffectAppearsAtTheCarsFirstTouchInARoundOnly) {
  build(R"([{"name": "Bonus", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [20, 20, 20]},
              {"type": "TriggerScoreAnimation", "scoreAnimation": "ScoreEffect"}]}])");
  engine::SceneObject& car = make("Car", {0, 0, -40});
  setState(GameState::wait);
  // A full pass in and out during wait must neither show the effect nor use it up for the round
  // that follows.
  driveTo(car, {0, 0, 0}, 400);
  driveTo(car, {0, 0, -40}, 400);
  EXPECT_FALSE(exists("ScoreEffect"));
  setState(GameState::round);
  // At 400 a second the car moves 8 units a step: -32, -24, -16, -8, then -4. The bounds below
  // accept the last three as the place of the touch, so the car's exact length does not matter.
  driveTo(car, {0, 0, -4}, 400);
  ASSERT_TRUE(exists("ScoreEffect"));
  const engine::Vec3 at = named("ScoreEffect").transform().position();
  EXPECT_LT(at.z, -4 + 1e-3f);  // where the car was when it touched
  EXPECT_GT(at.z, -20);
  // Leaving and entering again in the same round must not add a second effect.
  driveTo(car, {0, 0, -40}, 400);
  driveTo(car, {0, 0, 0}, 400);
  std::size_t effects = 0;
  for (const auto& o : rt.objects()) effects += o->isAlive() && o->name() == "ScoreEffect";
  EXPECT_EQ(effects, 1u);
}

TEST_F(Feedback, ThePointsEffectKeepsRealTimeWhilePausedAndItsTrailFliesToTheScore) {
  build(R"([{"name": "Points", "position": [0, 10, 0], "components": [
              {"type": "PlayPointsAnimation", "starAnimation": "Star", "starTrailAnimation": "StarTrail"}]},
            {"name": "ScoreDisplay", "tag": "UI", "position": [0, 38, 0]}])");
  rt.time().setPaused(true);
  constexpr float kFrame = 1.0f / 60;
  // The waits are measured from this frame, so the clock is read after it.
  step(kFrame);  // its first frame
  const float firstFrame = rt.time().realtime();
  // 300 frames are 5 s, enough to cover the 4 s wait and still end if no star appears.
  for (int i = 0; i < 300 && !exists("Star"); ++i) step(kFrame);
  ASSERT_TRUE(exists("Star"));
  EXPECT_NEAR(rt.time().realtime() - firstFrame, 4, kFrame);
  // The points object stands at height 10, so the star appears 20 above it.
  EXPECT_EQ(named("Star").transform().position(), (engine::Vec3{0, 30, 0}));
  for (int i = 0; i < 60 && !exists("StarTrail"); ++i) step(kFrame);
  ASSERT_TRUE(exists("StarTrail"));
  EXPECT_NEAR(rt.time().realtime() - firstFrame, 4.5f, 2 * kFrame);  // each wait ends within a frame
  EXPECT_EQ(rt.time().time(), 0);
  engine::Transform& trail = named("StarTrail").transform();
  EXPECT_EQ(trail.position(), (engine::Vec3{0, 35, 0}));  // 3 units below the score display

  rt.time().setPaused(false);
  // At 30 units a second a frame covers 0.5, so five frames make 2.5 of the 3 units and the sixth
  // arrives. The ten frames after that show that it stops there.
  steps(5, kFrame);
  EXPECT_GT(engine::distance(trail.position(), {0, 38, 0}), 0);
  step(kFrame);  // the sixth frame at 30 units a second
  EXPECT_EQ(trail.position(), (engine::Vec3{0, 38, 0}));
  steps(10, kFrame);
  EXPECT_EQ(trail.position(), (engine::Vec3{0, 38, 0}));
}

TEST_F(Feedback, TheWinAnimationsEventsPlayTheConfettiAndTheThreeWinningSounds) {
  build(R"([{"name": "WinPanel", "components": [
              {"type": "Animation", "clips": [{"name": "Win", "length": 1, "events": [
                {"time": 0.2, "method": "playParticleAnimation"}, {"time": 0.4, "method": "playWinningSounds"}]}]},
              {"type": "Script_AnimationEventManager", "confettiParticles": "Confetti", "winningSoundTrompets": "Trompets",
               "winningSoundBang": "Bang", "winningSoundLuckWheel": "LuckWheel"}]},
            {"name": "Confetti", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
            {"name": "Trompets", "components": [{"type": "AudioSource", "clip": "Tick"}]},
            {"name": "Bang", "components": [{"type": "AudioSource", "clip": "Tick"}]},
            {"name": "LuckWheel", "components": [{"type": "AudioSource", "clip": "Tick"}]}])");
  on<media::Animation>("WinPanel").Play("Win");
  // 0.3 s lies between the two events at 0.2 and 0.4, so the confetti must already run while no
  // sound has played; the next 0.2 s passes the second event.
  run(0.3f);
  EXPECT_TRUE(on<media::ParticleSystem>("Confetti").isPlaying());
  EXPECT_TRUE(sounds().empty());
  run(0.2f);
  // The size is asserted first because the lines below index into the list.
  ASSERT_EQ(sounds().size(), 3u);
  EXPECT_EQ(sounds()[0].source, "Trompets");
  EXPECT_EQ(sounds()[1].source, "Bang");
  EXPECT_EQ(sounds()[2].source, "LuckWheel");
}

TEST_F(Feedback, TheStartZonesAnimationEndsWhenSomethingMovingEntersIt) {
  build(R"([{"name": "Floor", "components": [{"type": "BoxCollider", "size": [400, 10, 400], "center": [0, -5, 0]}]},
            {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [20, 10, 20], "center": [0, 4, 0]},
              {"type": "Animator", "enabled": false, "controller": "FigureAnimator"},
              {"type": "TriggerEndAnimation", "startPositionAnimator": "Zone"}]}])");
  auto& animator = on<media::Animator>("Zone");
  // The animator starts disabled and the flag starts true, the reverse of what is expected after
  // the first frames, so the component itself must have changed both.
  animator.SetBool("StartPositionDestroy", true);
  // The trigger reaches down to -1 and the floor's top is at 0, so the two really overlap.
  run(0.5f);  // the floor reaches into it: fixed geometry does not count
  EXPECT_TRUE(animator.enabled());
  EXPECT_FALSE(animator.GetBool("StartPositionDestroy"));
  engine::SceneObject& car = make("Car", {0, 0, -40});
  driveTo(car, {0, 0, 0}, 400);
  EXPECT_TRUE(animator.GetBool("StartPositionDestroy"));
}

TEST_F(Feedback, AHealthbarFacesTheMainCamerasViewingPlane) {
  build(R"([{"name": "Camera", "tag": "MainCamera", "position": [50, 80, -120], "rotation": {"euler": [30, 20, 0]},
              "components": [{"type": "Camera"}]},
            {"name": "Bar", "position": [10, 20, 30], "components": [{"type": "Healthbar"}]}])");
  step();
  const engine::Vec3 cameraForward = named("Camera").transform().forward();
  // A dot product of -1 means exactly opposite to the camera's forward direction. The bar stands
  // off the camera's axis, so turning it towards the camera's position would not pass.
  EXPECT_NEAR(engine::dot(named("Bar").transform().forward(), cameraForward), -1, 1e-5f);
  EXPECT_NEAR(engine::dot(named("Bar").transform().up(), named("Camera").transform().up()), 1, 1e-4f);
}

}  // namespace
}  // namespace wreckroom::testing
