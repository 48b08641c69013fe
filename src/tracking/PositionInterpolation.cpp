/*
 * Bridges gaps in detection by moving this object along its recent path. Each detector event
 * records position and time, and a missed one also places the object one predicted step ahead. The
 * next event then sees that predicted position as the current one. Prediction waits until four
 * samples are recorded.
 */
#include "tracking/PositionInterpolation.h"

#include "platform/ar/Ar.h"

namespace wreckroom {

void PositionInterpolation::start() {
  objectDetection2DRef = runtime().findObjectOfType<SsdSample>();
  if (!objectDetection2DRef) return;
  // The handler uses the queues unchecked, which holds because it is subscribed only on the path
  // that also makes them.
  m_positions = objectDetection2DRef->Position3DCalculated.add(
      [this](SsdSample& sender, const On3DPositionCalculatedEventArgs& e) { interpolatePosition(sender, e); });
  lastNPositions = std::make_unique<FixedSizedQueue<engine::Vec3>>();
  lastNPositions->Limit(4);
  lastNTimePoints = std::make_unique<FixedSizedQueue<float>>();
  lastNTimePoints->Limit(4);
}

void PositionInterpolation::interpolatePosition(SsdSample&, const On3DPositionCalculatedEventArgs& e) {
  const bool missed = e.detectionMissed;
  // Tested before recording, so a stray position never enters the history. The velocity is left as
  // it was, and the next miss predicts again from the restored position.
  if (hasTrackingStrayed(missed)) {
    transform().setPosition(previousPosition);
    return;
  }
  queuePositionAndTime();
  previousPosition = transform().position();
  if (!isQueueFilled()) return;
  if (!missed) {
    isFirstTrackingPoint = true;
    return;
  }
  if (isFirstTrackingPoint) {
    updatedVelocity = calculateVelocity();
    isFirstTrackingPoint = false;
  }
  updatedVelocity = updatedVelocity * kVelocityDecay;
  placeGameObject(calculatePredictedPosition());
}

// The argument passed in is the missed flag, so accepted detections are never undone.
bool PositionInterpolation::hasTrackingStrayed(bool isTracking) const {
  if (!isTracking) return false;
  // Before anything is recorded there is no step to undo: the origin is not where the car was.
  if (lastNPositions->Count() == 0) return false;
  auto* origin = runtime().findObjectOfType<ar::ArSessionOrigin>();
  if (!origin) throw engine::EngineError("PositionInterpolation: no AR session origin in the scene");
  const float s = origin->transform().localScale().z;
  // Compares distances from the world origin, not the step itself. With scale 10 the margin is 2:
  // going from 5 to 7.5 strays, while any move inward gives a negative difference and passes.
  return transform().position().length() - previousPosition.length() > s * kStrayMargin;
}

void PositionInterpolation::queuePositionAndTime() {
  lastNPositions->Enqueue(transform().position());
  lastNTimePoints->Enqueue(time().time());
  lastNPositionsAr = lastNPositions->ToArray();
  lastNTimePointsAr = lastNTimePoints->ToArray();
}

bool PositionInterpolation::isQueueFilled() const { return lastNPositions->Count() == lastNPositions->Limit(); }

// Averages over the whole history: x going from 1.0 to 1.3 in 0.1 seconds gives 3 units per
// second. Height is left out so the object stays on its plane.
engine::Vec3 PositionInterpolation::calculateVelocity() const {
  const std::vector<engine::Vec3>& p = lastNPositionsAr;
  const std::vector<float>& t = lastNTimePointsAr;
  const float dt = t.back() - t.front();
  // Game time that stood still gives no motion to continue rather than an infinite one.
  if (!(dt > 0)) return {0, 0, 0};
  return {(p.back().x - p.front().x) / dt, 0, (p.back().z - p.front().z) / dt};
}

engine::Vec3 PositionInterpolation::calculatePredictedPosition() const {
  const std::vector<float>& t = lastNTimePointsAr;
  const float step = t[t.size() - 1] - t[t.size() - 2];
  const engine::Vec3 p = transform().position();
  return {p.x + step * updatedVelocity.x, p.y, p.z + step * updatedVelocity.z};
}

void PositionInterpolation::placeGameObject(engine::Vec3 predictedPosition) {
  transform().setPosition(predictedPosition);
}

}  // namespace wreckroom
