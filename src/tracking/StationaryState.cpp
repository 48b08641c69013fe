/*
 * Decides whether the car stands still from the positions seen at successive detector events.
 * Update only looks for a detector and subscribes; the work happens in the event handler, which
 * passes each position into a two-entry history and each comparison of the two into a three-entry
 * history of verdicts.
 */
#include "tracking/StationaryState.h"

#include <cmath>

namespace wreckroom {

void StationaryState::update() {
  // Searched for only while none is held: a disabled detector stays unsubscribed when enabled again.
  if (objectDetection2DRef) return;
  objectDetection2DRef = runtime().findObjectOfType<SsdSample>();
  if (!objectDetection2DRef) return;
  m_positions = objectDetection2DRef->Position3DCalculated.add(
      [this](SsdSample& sender, const On3DPositionCalculatedEventArgs& e) { IsTheObjectStationary(sender, e); });
  // The history starts afresh with each detector found.
  lastNPositions = std::make_unique<FixedSizedQueue<engine::Vec3>>();
  lastNPositions->Limit(2);
  Movement = std::make_unique<FixedSizedQueue<bool>>();
  Movement->Limit(3);
}

void StationaryState::IsTheObjectStationary(SsdSample&, const On3DPositionCalculatedEventArgs&) {
  queuePosition();
  // The first event has nothing to compare with and the next three give one verdict each, so
  // IsCarStopped is first written on the fourth event.
  if (lastNPositions->Count() != lastNPositions->Limit()) return;
  queueMovementState();
  if (Movement->Count() != Movement->Limit()) return;
  IsCarStopped = movementAr[0] && movementAr[1] && movementAr[2];
}

void StationaryState::queuePosition() {
  lastNPositions->Enqueue(transform().position());
  lastNPositionsAr = lastNPositions->ToArray();
}

void StationaryState::queueMovementState() {
  const engine::Vec3 first = lastNPositionsAr.front(), last = lastNPositionsAr.back();
  // Height is ignored: going from x 3, z 4 to x 6, z 8 changes the distance from 5 to 10, a
  // difference of 5, which counts as movement.
  PositionDifference =
      std::fabs(std::sqrt(first.x * first.x + first.z * first.z) - std::sqrt(last.x * last.x + last.z * last.z));
  Movement->Enqueue(static_cast<double>(PositionDifference) < 0.8);
  movementAr = Movement->ToArray();
}

}  // namespace wreckroom
