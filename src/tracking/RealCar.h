#pragma once
// Marks the car collider that follows the real toy car.
#include "platform/engine/Component.h"

namespace wreckroom {

class RealCar : public engine::Component {
 public:
  // True while the car's inner collider is inside the level's play field.
  bool isInField = true;
};

}  // namespace wreckroom
