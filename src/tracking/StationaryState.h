#pragma once
// The stationary detector: decides from the car collider's recent positions whether the car has
// stopped. The round-end watch reads `IsCarStopped` every frame of a round.
#include "platform/engine/Component.h"

namespace wreckroom {

class StationaryState : public engine::Component {
 public:
  // True until three movement verdicts exist, so a fresh car collider counts as stopped.
  bool IsCarStopped = true;
  // The last computed change of the horizontal distance from the origin.
  float PositionDifference = 0;
};

}  // namespace wreckroom
