// Objects that turn: the swinger and spinner, the steady rotators and the eased yaw swing.
#include <algorithm>
#include <string>
#include <vector>

#include "SceneryFixture.h"
#include "scenery/RotatingObject.h"

namespace wreckroom::testing {
namespace {

using Turning = Scenery;

// Yaw with a sign: 350 becomes -10, while 180 stays 180. Swings to either side of zero can then be
// compared without a jump at 360.
float yawOf(const engine::SceneObject& o) {
  const float y = o.transform().localEulerAngles().y;
  return y > 180 ? y - 360 : y;
}

TEST_F(Turning, ASwingerGoesOutToItsFarYawAndBackByATenthOfADegreeAStep) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "forwards");
    engine::SceneObject& o =
        build(std::string(R"([{"name": "Gate", "components": [{"type": "RotatingObject", "referseRotation": )") +
              (reversed ? "true" : "false") + "}]}]");
    // Mirrors the reversed swing, so both directions meet the same expectations.
    const float sign = reversed ? -1.0f : 1.0f;
    std::vector<float> yaws;  // one step a frame: the pause is shorter than the frame
    for (int i = 0; i < 2000; ++i) {
      rt.step(0.02f);
      yaws.push_back(sign * yawOf(o));
    }
    // At 0.1 degrees a step, 90 degrees take 900 steps out and 900 back, which leaves about 200 of
    // the 2000 for the start of a second swing.
    const auto far = std::max_element(yaws.begin(), yaws.end());
    EXPECT_NEAR(*far, 90, 0.15f);
    EXPECT_NEAR(far - yaws.begin(), 900, 2);  // a tenth of a degree a step
    // The search starts at the far point, since the yaws at the very beginning are near zero too.
    const auto back = std::min_element(far, yaws.end());
    EXPECT_NEAR(*back, 0, 0.15f);
    EXPECT_NEAR(back - far, 900, 2);
    // Counts the steps after the return: with back at index 1800, 199 are left, so the yaw should
    // be about 19.9.
    EXPECT_NEAR(yaws.back(), 0.1f * static_cast<float>(yaws.end() - back - 1), 0.2f);  // out again
    o.destroy();
    rt.step(0.02f);
  }
}

// The starting yaw is read as a signed angle and shifts the 90 degree swing: 350 counts as -10 and
// gives 80, and reversed gives -(90 - 10) = -80. No frame runs before the checks, so the enable
// during build must already have set both fields.
TEST_F(Turning, EachEnableMovesTheFarYawByTheYawOfThatMoment) {
  struct Case {
    float yaw;
    bool reversed;
    float defaultRotation, farYaw;
  };
  for (Case c : {Case{350, false, -10, 80}, Case{350, true, -10, -80}, Case{30, false, 30, 120}}) {
    engine::SceneObject& o = build(R"([{"name": "Gate", "rotation": {"euler": [0, )" + std::to_string(c.yaw) +
                                   R"(, 0]}, "components": [{"type": "RotatingObject", "referseRotation": )" +
                                   (c.reversed ? "true" : "false") + "}]}]");
    auto& swinger = *o.getComponent<RotatingObject>();
    EXPECT_NEAR(swinger.defaultRotation, c.defaultRotation, 1e-3f) << c.yaw;
    EXPECT_NEAR(swinger.turnDegree, c.farYaw, 1e-3f) << c.yaw;
    o.destroy();
    rt.step(0.02f);
  }
  engine::SceneObject& o = build(R"([{"name": "Gate", "components": [{"type": "RotatingObject"}]}])");
  auto& swinger = *o.getComponent<RotatingObject>();
  steps(100, 0.02f);  // out to yaw 10
  // Switching off and on runs the enable again with no frame between, so the yaw it reads is still
  // the 10 degrees reached above.
  o.setActive(false);
  o.setActive(true);
  EXPECT_NEAR(swinger.defaultRotation, 10, 0.05f);
  EXPECT_NEAR(swinger.turnDegree, 100, 0.05f);  // 90 + 10, from the value it had
}

TEST_F(Turning, ASpinnerTurnsWithoutEnd) {
  engine::SceneObject& o = build(R"([{"name": "Wheel", "components": [
      {"type": "RotatingObject", "isFullCircle": true, "turnSpeed": [0, 2, 0], "turnTime": 0.01}]}])");
  // The turnTime of 0.01 is shorter than the 0.02 frame, so each frame turns by 2 degrees: 200
  // frames make 400, which reads as 40.
  steps(200, 0.02f);
  EXPECT_NEAR(o.transform().eulerAngles().y, 40, 0.05f);  // 400 degrees
}

// Frames of 0.1 s are longer than a physics step, which tells the two apart: Fan turns 90 * 0.5 =
// 45 degrees by time, while Mill turns one degree per physics step and would show only 5 if it
// turned once a frame.
TEST_F(Turning, RotatorsTurnByFrameTimeOrPhysicsStep) {
  engine::SceneObject& rotator =
      build(R"([{"name": "Fan", "components": [{"type": "Rotator", "rotationSpeed": 90}]}])");
  engine::SceneObject& stepper = build(R"([{"name": "Mill", "components": [{"type": "RotateYAxis360"}]}])");
  steps(5, 0.1f);                                                     // 0.5 s: 25 physics steps
  EXPECT_NEAR(rotator.transform().eulerAngles().y, 360 - 45, 1e-3f);  // about its own down axis
  EXPECT_NEAR(stepper.transform().eulerAngles().y, 25, 1e-3f);
}

// The swing takes one second each way. Only the last case tells easing from a steady turn: a
// quarter of the way in, 3t² - 2t³ is 0.15625, so the yaw is about 7.03 instead of 11.25.
TEST_F(Turning, TheSmallYawSwingEasesOutToItsAngleAndBack) {
  engine::SceneObject& o = build(R"([{"name": "Sign", "components": [{"type": "SmallYRotation"}]}])");
  struct Case {
    float time, yaw;
  };
  float now = 0;
  for (Case c :
       {Case{0, 0}, Case{0.5f, 22.5f}, Case{1, 45}, Case{1.5f, 22.5f}, Case{2, 0}, Case{2.25f, 45 * 0.15625f}}) {
    // Case times are absolute, so each step covers the difference from the previous case; the
    // first has length zero.
    rt.step(c.time - now);
    now = c.time;
    EXPECT_NEAR(yawOf(o), c.yaw, 1e-3f) << c.time;
  }
}

}  // namespace
}  // namespace wreckroom::testing
