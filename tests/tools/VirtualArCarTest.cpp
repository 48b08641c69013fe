// The simulated car in the game scene: the sliders of `wait`, the tap on the car and the drive.
#include <cmath>

#include "CarTaps.h"
#include "core/GameFlowFixture.h"
#include "tools/VirtualArCar.h"

namespace wreckroom::testing {
namespace {

class SimulatedCar : public GameFlow {
 protected:
  void SetUp() override {
    store().isReal = false;
    openGameScene();
    firstPlane();
    tap("BTN_ConfirmPosition_InGameUI");
    ASSERT_EQ(state(), GameState::PutCarInPosition);
    ASSERT_NE(rt.findWithTag("Player"), nullptr) << "the placer puts the car on the start zone";
    // No room is attached here: the AR camera stands where a player holds the phone over the car.
    const engine::Vec3 at = carObject().transform().position();
    named("AR Camera")
        .transform()
        .setPositionAndRotation(at + engine::Vec3{0, 40, -40}, engine::Quat::lookRotation({0, -1, 1}));
  }

  engine::SceneObject& carObject() { return *rt.findWithTag("Player"); }
  VirtualArCar& car() { return *carObject().getComponent<VirtualArCar>(); }
  ui::Slider& slider(std::string_view name) { return on<ui::Slider>(name); }
  void tapCar() { tapWorldPoint(rt, boxMiddle(carObject()), kFrame); }
  // The start countdown: the car rests on the zone for a second.
  void countDown() {
    for (int i = 0; i < 60 && state() != GameState::wait; ++i) step();
    ASSERT_EQ(state(), GameState::wait);
  }
  int framesUntilStopped() {
    int frames = 0;
    while (car().startMovement && frames < 300) {
      step();
      ++frames;
    }
    return frames;
  }
};

TEST_F(SimulatedCar, InWaitTheSlidersSetDistanceAndHeadingAndATapDrivesThatFar) {
  EXPECT_FALSE(shown("DistanceSlider"));
  tapCar();  // before `wait` a tap does nothing
  EXPECT_FALSE(car().startMovement);
  countDown();
  EXPECT_TRUE(shown("DistanceSlider"));
  EXPECT_TRUE(shown("RoationSlider"));
  EXPECT_EQ(car().pushDistance, slider("Distance Slider").value()) << "taken on entering wait";

  slider("Distance Slider").setValue(30);
  slider("Rotation Slider").setValue(0.25f);  // a quarter turn: along +X
  const engine::Vec3 start = carObject().transform().position();
  EXPECT_LT(engine::distance(carObject().transform().forward(), {1, 0, 0}), 1e-5f);

  tapCar();
  ASSERT_TRUE(car().startMovement);
  const engine::Vec3 end = start + engine::Vec3{30, 0, 0};
  EXPECT_LT(engine::distance(car().endPoint, end), 1e-3f);
  slider("Distance Slider").setValue(120);  // for the next push only
  tapCar();                                 // a second tap while driving does nothing
  EXPECT_LT(engine::distance(car().endPoint, end), 1e-3f);

  const float started = rt.time().time() - 2 * kFrame;
  framesUntilStopped();
  steps(3);  // the last move takes effect
  const float travelled = engine::distance(carObject().transform().position(), start);
  // Past the end point by less than two steps of 100 units a second; the round began on the way.
  EXPECT_GT(travelled, 30);
  EXPECT_LE(travelled, 30 + 2 * 100 * kFrame + 1e-3f);
  EXPECT_NEAR(rt.time().time() - 3 * kFrame - started, 30.0f / 100, 3 * kFrame);
  EXPECT_EQ(state(), GameState::round);
  EXPECT_EQ(car().pushDistance, 120);
}

TEST_F(SimulatedCar, HeadingIsAFractionOfAFullTurnAndANoDistancePushStopsAtOnce) {
  countDown();
  struct Case {
    float value;
    engine::Vec3 forward;
  };
  for (const Case c : {Case{0, {0, 0, 1}}, Case{0.25f, {1, 0, 0}}, Case{0.5f, {0, 0, -1}}, Case{1, {0, 0, 1}}}) {
    car().setRotationOfCar(c.value);
    EXPECT_LT(engine::distance(carObject().transform().forward(), c.forward), 1e-5f) << c.value;
  }
  car().setPushDistance(0);
  const engine::Vec3 start = carObject().transform().position();
  const engine::Vec3 p = render::Camera::main(rt)->worldToScreenPoint(boxMiddle(carObject()));
  rt.input().pressPointer({p.x, p.y});
  step();
  EXPECT_TRUE(car().startMovement) << "the first step has not moved the car yet";
  rt.input().releasePointer();
  step();
  EXPECT_FALSE(car().startMovement) << "the second sees it past the end point";
  steps(3);
  // The move of the last step still takes effect: about two steps of travel.
  EXPECT_NEAR(engine::distance(carObject().transform().position(), start), 2 * 100 * kFrame, 100 * kFrame / 2);
}

TEST_F(SimulatedCar, TapsOffTheCarDoNothingAndAMissingSliderKeepsTheDistance) {
  named("Distance Slider").destroy();
  const float authored = car().pushDistance;
  countDown();
  EXPECT_EQ(car().pushDistance, authored);
  tapWorldPoint(rt, carObject().transform().position() + engine::Vec3{25, 0, 0}, kFrame);  // the bare floor
  EXPECT_FALSE(car().startMovement);
  const engine::Vec3 start = carObject().transform().position();
  tapCar();
  EXPECT_TRUE(car().startMovement);
  EXPECT_LT(std::abs(engine::distance(car().endPoint, start) - authored), 1e-3f);
}

}  // namespace
}  // namespace wreckroom::testing
