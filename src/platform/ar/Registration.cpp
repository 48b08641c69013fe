/*
 * Enters the AR components in the engine's type registry under their names; three of them also
 * expose a field and ArSession exposes its reset method. The names are plain strings, so renaming
 * a class or member in C++ does not change them.
 */
#include "platform/ar/Ar.h"
#include "platform/engine/Types.h"

namespace ar {

void registerComponents() {
  auto& t = engine::types();
  t.component<ArSession>("ArSession").method("reset", &ArSession::reset);
  t.component<ArSessionOrigin>("ArSessionOrigin").field("camera", &ArSessionOrigin::camera);
  t.component<ArPlaneManager>("ArPlaneManager").field("planePrefab", &ArPlaneManager::planePrefab);
  t.component<ArPlane>("ArPlane");
  t.component<ArPlaneMeshVisualizer>("ArPlaneMeshVisualizer");
  t.component<ArRaycastManager>("ArRaycastManager");
  t.component<ArPointCloudManager>("ArPointCloudManager").field("pointCloudPrefab", &ArPointCloudManager::pointCloudPrefab);
  t.component<ArPointCloud>("ArPointCloud");
  t.component<ArCameraManager>("ArCameraManager");
  t.component<ArOcclusionManager>("ArOcclusionManager");
}

}  // namespace ar
