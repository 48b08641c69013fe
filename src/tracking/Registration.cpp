#include "tracking/Registration.h"

#include "platform/engine/Types.h"
#include "tracking/RealCar.h"
#include "tracking/StationaryState.h"

namespace wreckroom {

void registerTrackingComponents() {
  engine::types().registerModule("tracking", [](engine::TypeRegistry& t) {
    t.component<StationaryState>("StationaryState");
    t.component<RealCar>("RealCar");
  });
}

}  // namespace wreckroom
