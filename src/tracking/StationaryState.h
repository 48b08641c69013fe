#pragma once
// The stationary detector: once per processed camera frame it records the position of its scene
// object (the car collider) and decides whether the car has stopped: the last three
// frame-to-frame changes of the horizontal distance from the world origin were all below 0.8
// world units. The round-end watch reads `IsCarStopped` every frame of a round.
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "tracking/FixedSizedQueue.h"
#include "tracking/SsdSample.h"

namespace wreckroom {

class StationaryState : public engine::Component {
 public:
  // Made afresh, with their limits, each time a detector is found.
  std::unique_ptr<FixedSizedQueue<engine::Vec3>> lastNPositions;
  std::vector<engine::Vec3> lastNPositionsAr;
  engine::Ref<SsdSample> objectDetection2DRef;
  std::unique_ptr<FixedSizedQueue<bool>> Movement;
  // True until three movement verdicts exist, so a fresh car collider counts as stopped.
  bool IsCarStopped = true;
  // The last computed change of the horizontal distance from the origin.
  float PositionDifference = 0;
  std::vector<bool> movementAr;

  void IsTheObjectStationary(SsdSample& sender, const On3DPositionCalculatedEventArgs& e);

 protected:
  void update() override;
  void onDisable() override { m_positions.release(); }

 private:
  void queuePosition();
  void queueMovementState();

  engine::ScopedSubscription m_positions;
};

}  // namespace wreckroom
