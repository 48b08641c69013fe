// The stationary detector and the position interpolation on a car object, driven by the
// detector's event raised by hand.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ar/Ar.h"
#include "support/GameRuntime.h"
#include "tracking/PositionInterpolation.h"
#include "tracking/SsdSample.h"
#include "tracking/StationaryState.h"

namespace wreckroom {
namespace {

class TrackingFilters : public ::testing::Test {
 protected:
  TrackingFilters() {
    detector = &rt.createObject("ObjectDetector").addComponent<SsdSample>();
    detector->fileName = "no-such-model.tflite";  // no model: the test raises the event itself
    origin = &rt.createObject("AR Session Origin");
    origin->addComponent<ar::ArSessionOrigin>();
    car = &rt.createObject("Car");
  }
  // One processed camera frame at the car's position.
  void frame(engine::Vec3 at, bool missed = false) {
    car->transform().setPosition(at);
    detector->Position3DCalculated.raise(*detector, {.detectionMissed = missed});
  }

  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  engine::Runtime& rt = game.rt;
  SsdSample* detector = nullptr;
  engine::SceneObject* origin = nullptr;
  engine::SceneObject* car = nullptr;
};

TEST_F(TrackingFilters, StationaryVerdictIsTheChangeOfHorizontalDistanceFromTheOrigin) {
  struct Case {
    engine::Vec3 from, to;
    bool small;
  } cases[] = {
      {{1, 0, 0}, {1.7f, 5, 0}, true},   // height is ignored
      {{3, 0, 0}, {0, 0, 3}, true},      // so is a move around the origin
      {{0, 0, 0}, {0.8f, 0, 0}, false},  // 0.8 in float32 is not below 0.8
      {{0, 0, 2}, {0, 0, 1}, false},
  };
  auto& stationary = car->addComponent<StationaryState>();
  rt.step(1 / 30.0f);
  for (const Case& c : cases) {
    frame(c.from);
    frame(c.to);
    EXPECT_EQ(stationary.movementAr.back(), c.small) << c.to.x << ", " << c.to.z;
  }
}

TEST_F(TrackingFilters, CarCountsAsStoppedAfterThreeSmallChangesInARow) {
  struct Case {
    bool stoppedAtStart;
    std::vector<float> xs;
    std::vector<bool> stoppedAfter;
  } cases[] = {
      // verdicts true, true, false, true, true, true
      {true, {0, 0.1f, 0.2f, 1.2f, 1.3f, 1.4f, 1.5f}, {true, true, true, false, false, false, true}},
      // the first decision comes with the fourth position, not before
      {false, {0, 0.1f, 0.2f, 0.3f}, {false, false, false, true}},
  };
  for (const Case& c : cases) {
    engine::SceneObject& o = rt.createObject("Car");
    auto& stationary = o.addComponent<StationaryState>();
    stationary.IsCarStopped = c.stoppedAtStart;
    rt.step(1 / 30.0f);
    car = &o;
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      frame({c.xs[i], 0, 0});
      EXPECT_EQ(stationary.IsCarStopped, c.stoppedAfter[i]) << "after position " << i;
    }
    o.destroy();
  }
}

TEST_F(TrackingFilters, StationaryDetectorFindsTheDetectorAgainWhenItIsReplaced) {
  auto& stationary = car->addComponent<StationaryState>();
  rt.step(1 / 30.0f);
  frame({0, 0, 0});
  frame({5, 0, 0});
  detector->object().destroy();
  detector = &rt.createObject("ObjectDetector").addComponent<SsdSample>();
  detector->fileName = "no-such-model.tflite";
  rt.step(1 / 30.0f);
  frame({5, 0, 0});
  EXPECT_EQ(stationary.lastNPositionsAr.size(), 1u);  // the history restarted
}

TEST_F(TrackingFilters, ADisabledStationaryDetectorStaysUnsubscribedWhenEnabledAgain) {
  auto& stationary = car->addComponent<StationaryState>();
  rt.step(1 / 30.0f);
  frame({0, 0, 0});
  stationary.setEnabled(false);
  stationary.setEnabled(true);
  rt.step(1 / 30.0f);
  frame({5, 0, 0});
  EXPECT_EQ(stationary.lastNPositionsAr.size(), 1u) << "still holding its detector, it searches no more";
}

class Interpolation : public TrackingFilters {
 protected:
  void SetUp() override {
    interpolation = &car->addComponent<PositionInterpolation>();
    rt.step(kStep);
  }
  void setScale(float s) { origin->transform().setLocalScale({s, s, s}); }
  // The next processed frame, a tenth of a second after the last.
  void next(engine::Vec3 at, bool missed) {
    rt.step(kStep);
    frame(at, missed);
  }
  void next(bool missed) { next(car->transform().position(), missed); }
  void trackAlongX() {
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f}) next({x, 0, 0}, false);
  }

  static constexpr float kStep = 0.1f;
  PositionInterpolation* interpolation = nullptr;
};

TEST_F(Interpolation, MissedFramesContinueTheMotionWithADecayingVelocity) {
  setScale(10);
  trackAlongX();
  next(true);
  EXPECT_NEAR(interpolation->updatedVelocity.x, 6.297f, 2e-3f);
  EXPECT_NEAR(car->transform().position().x, 3.630f, 1e-3f);
  next(true);  // a gain of 0.63, inside the margin of 2
  EXPECT_NEAR(interpolation->updatedVelocity.x, 5.947f, 2e-3f);
  EXPECT_NEAR(car->transform().position().x, 4.224f, 1e-3f);
  EXPECT_EQ(car->transform().position().y, 0);
  EXPECT_EQ(car->transform().position().z, 0);
}

TEST_F(Interpolation, AStepOutwardBeyondTheMarginIsUndoneAtTheNextMissedFrame) {
  setScale(1);
  trackAlongX();
  next(true);
  ASSERT_NEAR(car->transform().position().x, 3.630f, 1e-3f);
  next(true);  // a gain of 0.63, beyond the margin of 0.2: put back, nothing recorded
  EXPECT_EQ(car->transform().position().x, 3.0f);
  EXPECT_NEAR(interpolation->lastNPositionsAr.back().x, 3.0f, 1e-6f);
  next(true);  // no gain: predicts again from x = 3, over the two steps since the last record
  EXPECT_NEAR(car->transform().position().x, 3.0f + 0.2f * 6.297f * 0.9445f, 2e-3f);
}

TEST_F(Interpolation, AcceptedFramesOnlyRecordAndMakeTheNextMissedRunMeasureAfresh) {
  setScale(1);
  trackAlongX();
  next(true);
  next({3.5f, 0, 0}, false);  // accepted: never reset, however far
  EXPECT_EQ(car->transform().position().x, 3.5f);
  next({100, 0, 0}, false);
  EXPECT_EQ(car->transform().position().x, 100);
  next({100, 0, 1}, false);
  next(true);  // fresh velocity from 3.5 … 100 over 0.3 s, decayed once
  EXPECT_NEAR(interpolation->updatedVelocity.x, (100 - 3.5f) / 0.3f * 0.9445f, 0.5f);
  next({0, 0, 0}, true);  // toward the origin is never a stray: predicted on from there
  EXPECT_GT(car->transform().position().x, 0.0f);
  EXPECT_LT(car->transform().position().x, 50.0f);
}

TEST_F(Interpolation, AMissedFirstFrameLeavesTheColliderWhereItWasCreated) {
  setScale(1);
  next({50, 0, 20}, true);
  EXPECT_EQ(car->transform().position(), (engine::Vec3{50, 0, 20}));
}

}  // namespace
}  // namespace wreckroom
