#pragma once
// The simulated car of the simulated-car mode.
#include "platform/engine/Component.h"

namespace wreckroom {

class VirtualArCar : public engine::Component {
 public:
  // True while the car is inside the level's boundary; set by the boundary.
  bool isInField = false;

 protected:
  void onEnable() override { isInField = false; }
};

}  // namespace wreckroom
