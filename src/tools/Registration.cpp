#include "tools/Registration.h"

#include "platform/engine/Types.h"
#include "tools/VirtualArCar.h"

namespace wreckroom {

void registerToolsComponents() {
  engine::types().registerModule("tools", [](engine::TypeRegistry& t) { t.component<VirtualArCar>("VirtualArCar"); });
}

}  // namespace wreckroom
