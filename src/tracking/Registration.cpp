/*
 * Makes the tracking components known to the engine's type registry under text names, tying each
 * listed field and method name to a C++ member pointer.
 */
#include "tracking/Registration.h"

#include "platform/engine/Types.h"
#include "tracking/CpuImage_Simple.h"
#include "tracking/Player3DPositionOnPhysicsPlane.h"
#include "tracking/PositionInterpolation.h"
#include "tracking/RealCar.h"
#include "tracking/SsdSample.h"
#include "tracking/StationaryState.h"

namespace wreckroom {

// The text names are separate from the C++ identifiers: renaming a member changes only its pointer
// here, and whatever looks it up by text keeps working as long as the string stays the same.
void registerTrackingComponents() {
  engine::types().registerModule("tracking", [](engine::TypeRegistry& t) {
    t.component<SsdSample>("SsdSample")
        .field("fileName", &SsdSample::fileName)
        .field("framePrefab", &SsdSample::framePrefab)
        .field("Canvas", &SsdSample::Canvas)
        .field("scoreThreshold", &SsdSample::scoreThreshold)
        .field("labelMap", &SsdSample::labelMap)
        .field("playerCharacter", &SsdSample::playerCharacter)
        .field("isSavingPerformance", &SsdSample::isSavingPerformance)
        .field("isBBvisible", &SsdSample::isBBvisible)
        .method("ToggleBB", &SsdSample::ToggleBB);
    t.component<CpuImage_Simple>("CpuImage_Simple")
        .field("m_CameraManager", &CpuImage_Simple::m_CameraManager)
        .field("SSDDetector", &CpuImage_Simple::SSDDetector);
    t.component<Player3DPositionOnPhysicsPlane>("Player3DPositionOnPhysicsPlane")
        .field("ARCamera", &Player3DPositionOnPhysicsPlane::ARCamera)
        .field("ObjectDetector", &Player3DPositionOnPhysicsPlane::ObjectDetector)
        .field("toyCollider", &Player3DPositionOnPhysicsPlane::toyCollider)
        .field("layerOfPhysicsPlane", &Player3DPositionOnPhysicsPlane::layerOfPhysicsPlane)
        .method("destroyCollider", &Player3DPositionOnPhysicsPlane::destroyCollider);
    // These three are registered by type name alone. Their public members, such as IsCarStopped
    // and isInField, are run-time state that other code reads or sets through C++, not through the
    // registry.
    t.component<StationaryState>("StationaryState");
    t.component<PositionInterpolation>("PositionInterpolation");
    t.component<RealCar>("RealCar");
  });
}

}  // namespace wreckroom
