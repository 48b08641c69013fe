// The car bench: the stand-alone push-and-drive car and the body held at its place.
#include <gtest/gtest.h>

#include "CarTaps.h"
#include "support/GameRuntime.h"
#include "support/SceneLookup.h"
#include "tools/VirtualBenchCar.h"

namespace wreckroom::testing {
namespace {

constexpr float kFrame = 1.0f / 30.0f;

class CarBench : public ::testing::Test {
 protected:
  void SetUp() override {
    rt.loadScene("CarBench");
    // The requested scene is loaded by a step, so its objects can be looked up from here on.
    rt.step(kFrame);
  }
  engine::SceneObject& named(std::string_view name) { return testsupport::objectNamed(rt, name); }
  VirtualBenchCar& car() { return testsupport::componentOn<VirtualBenchCar>(rt, "BenchCar"); }
  engine::Vec3 at(std::string_view name) { return named(name).transform().position(); }
  void driveToTheEnd() {
    // The cap of 600 frames, 20 s, makes a car that does not stop fail the test instead of hanging
    // it. Positions read afterwards are three frames past the stop, so a car that kept rolling
    // would show.
    for (int i = 0; i < 600 && car().startMovement; ++i) rt.step(kFrame);
    ASSERT_FALSE(car().startMovement);
    for (int i = 0; i < 3; ++i) rt.step(kFrame);
  }

  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  // Refers into game, so it has to be declared after it.
  engine::Runtime& rt = game.rt;
};

TEST_F(CarBench, ATapDrivesTheCarItsDistancePushingTheCrateWhileThePostHolds) {
  const engine::Vec3 start = at("BenchCar");
  const engine::Vec3 post = at("Post");
  tapWorldPoint(rt, at("Crate"), kFrame);  // not the car
  EXPECT_FALSE(car().startMovement);

  tapWorldPoint(rt, boxMiddle(named("BenchCar")), kFrame);
  ASSERT_TRUE(car().startMovement);
  EXPECT_LT(engine::distance(car().endPoint, start + engine::Vec3{0, 0, car().pushDistance}), 1e-3f);
  driveToTheEnd();
  // Steps of 100 / 30 units cannot land within 0.1 of the end: the car stops once past it.
  const float travelled = engine::distance(at("BenchCar"), start);
  EXPECT_GT(travelled, car().pushDistance - 0.1f);
  // Allows two frames of overshoot, about 6.7 units at a speed of 100.
  EXPECT_LT(travelled, car().pushDistance + 2 * car().speed * kFrame);
  EXPECT_GT(at("Crate").z, 10) << "pushed ahead of the car";
  EXPECT_LT(engine::distance(at("Post"), post), 0.5f);
  EXPECT_EQ(rt.log().lines(engine::LogKind::Error), std::vector<std::string>{});
}

// A step of 0.05 is shorter than the stop distance of 0.1, so the car cannot jump over the
// stopping zone as the fast one does.
TEST_F(CarBench, ASlowCarStopsWithinATenthOfItsEndPoint) {
  car().speed = 1.5f;  // 0.05 units a frame
  car().pushDistance = 2;
  const engine::Vec3 start = at("BenchCar");
  tapWorldPoint(rt, boxMiddle(named("BenchCar")), kFrame);
  driveToTheEnd();
  EXPECT_LE(car().distance, VirtualBenchCar::kStopDistance);
  // The stop distance plus one frame's step: between 1.85 and 2.15 units travelled.
  EXPECT_NEAR(engine::distance(at("BenchCar"), start), 2, 0.1f + 0.05f);
}

}  // namespace
}  // namespace wreckroom::testing
