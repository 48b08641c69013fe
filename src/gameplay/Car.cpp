/*
 * Picks the car's marker by mode and returns the address of its flag, so callers can both read and
 * write it.
 */
#include "gameplay/Car.h"

#include "tools/VirtualArCar.h"
#include "tracking/RealCar.h"

namespace wreckroom {

bool* inFieldFlag(engine::SceneObject& car, bool realMode) {
  if (realMode) {
    auto* marker = car.getComponent<RealCar>();
    return marker ? &marker->isInField : nullptr;
  }
  auto* marker = car.getComponent<VirtualArCar>();
  return marker ? &marker->isInField : nullptr;
}

}  // namespace wreckroom
