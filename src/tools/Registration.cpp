/*
 * Describes the simulated cars and the tools to the engine's type registry as the module "tools":
 * each component under its name, with the fields and methods listed for it. What the components
 * find or count for themselves while running, such as bodies, cameras and drifts, is not listed.
 */
#include "tools/Registration.h"

#include "platform/engine/Types.h"
#include "platform/ui/UiFields.h"
#include "tools/DebuggingDriftingPlanes.h"
#include "tools/ShowFPS.h"
#include "tools/VirtualArCar.h"
#include "tools/VirtualBenchCar.h"
#include "tools/fpsMonitor_modified.h"

namespace wreckroom {

void registerToolsComponents() {
  engine::types().registerModule("tools", [](engine::TypeRegistry& t) {
    t.component<VirtualArCar>("VirtualArCar")
        .field("pushDistance", &VirtualArCar::pushDistance)
        .field("speed", &VirtualArCar::speed);
    t.component<VirtualBenchCar>("VirtualBenchCar")
        .field("pushDistance", &VirtualBenchCar::pushDistance)
        .field("speed", &VirtualBenchCar::speed);
    // The component's start replaces this value with the body's own position when there is a
    // Rigidbody, so a value set earlier does not last.
    t.component<CarMovement_Simple>("CarMovement_Simple").field("targetPosition", &CarMovement_Simple::targetPosition);

    // The field savedDataName is inherited from DataSaveManager and listed here with the monitor's
    // own.
    t.component<fpsMonitor_modified>("fpsMonitor_modified")
        .field("savedDataName", &fpsMonitor_modified::savedDataName)
        .field("fpsDisplay", &fpsMonitor_modified::fpsDisplay)
        .field("showOverallMean", &fpsMonitor_modified::showOverallMean)
        .field("isRecording", &fpsMonitor_modified::isRecording)
        .field("runAppIn60FPS", &fpsMonitor_modified::runAppIn60FPS)
        .method("saveFrameRateToFile", &fpsMonitor_modified::saveFrameRateToFile)
        .method("resetFrameRate", &fpsMonitor_modified::resetFrameRate);
    t.component<ShowFPS>("ShowFPS");
    t.component<DebuggingDriftingPlanes>("DebuggingDriftingPlanes")
        .field("displayText", &DebuggingDriftingPlanes::displayText)
        .field("cameraMoveDistance", &DebuggingDriftingPlanes::cameraMoveDistance);
  });
}

}  // namespace wreckroom
