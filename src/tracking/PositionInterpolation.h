#pragma once
// Keeps the car collider moving while the detector loses the car: it records the collider's
// positions and times on every processed frame and, on a missed frame, continues the last
// horizontal motion with a velocity that decays by a fixed factor per missed frame. A predicted
// step that carries the collider too far from the world origin is undone at the next missed frame.
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "tracking/FixedSizedQueue.h"
#include "tracking/SsdSample.h"

namespace wreckroom {

class PositionInterpolation : public engine::Component {
 public:
  // World units per second; Y is always 0 once computed.
  engine::Vec3 updatedVelocity{0, 0, 0};
  // Made, with a limit of four, when the detector is found.
  std::unique_ptr<FixedSizedQueue<engine::Vec3>> lastNPositions;
  std::unique_ptr<FixedSizedQueue<float>> lastNTimePoints;
  std::vector<engine::Vec3> lastNPositionsAr;
  std::vector<float> lastNTimePointsAr;
  // The next missed frame starts a new prediction with a fresh velocity.
  bool isFirstTrackingPoint = true;
  engine::Vec3 previousPosition{0, 0, 0};
  engine::Ref<SsdSample> objectDetection2DRef;

  void interpolatePosition(SsdSample& sender, const On3DPositionCalculatedEventArgs& e);

  // Decay of the predicted velocity per missed frame.
  static constexpr float kVelocityDecay = 0.9445f;
  // How far, times the session origin's scale, a missed frame may carry the collider outward.
  static constexpr float kStrayMargin = 0.2f;

 protected:
  // Without a detector now, the component stays idle for good.
  void start() override;

 private:
  bool hasTrackingStrayed(bool isTracking) const;
  void queuePositionAndTime();
  bool isQueueFilled() const;
  engine::Vec3 calculateVelocity() const;
  engine::Vec3 calculatePredictedPosition() const;
  void placeGameObject(engine::Vec3 predictedPosition);

  engine::ScopedSubscription m_positions;
};

}  // namespace wreckroom
