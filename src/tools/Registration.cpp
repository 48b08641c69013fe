#include "tools/Registration.h"

#include "platform/engine/Types.h"
#include "tools/VirtualArCar.h"

namespace wreckroom {

void registerToolsComponents() { engine::types().component<VirtualArCar>("VirtualArCar"); }

}  // namespace wreckroom
