/*
 * Forwards picture and intrinsics requests to ArSystem, looked up anew on each call; the answer is
 * false when no such system is found.
 */
#include "platform/ar/ArCameraManager.h"

#include "platform/ar/ArSystem.h"
#include "platform/engine/Runtime.h"

namespace ar {

bool ArCameraManager::tryAcquireLatestCpuImage(ArCpuImage& image) const {
  ArSystem* system = runtime().findSystem<ArSystem>();
  return system && system->acquireCameraImage(image);
}

bool ArCameraManager::tryGetIntrinsics(ArCameraIntrinsics& intrinsics) const {
  const ArSystem* system = runtime().findSystem<ArSystem>();
  return system && system->cameraIntrinsics(intrinsics);
}

}  // namespace ar
