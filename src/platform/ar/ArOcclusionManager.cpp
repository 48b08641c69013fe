/*
 * Forwards depth requests to ArSystem, answering false without asking it while this component is
 * inactive or disabled.
 */
#include "platform/ar/ArOcclusionManager.h"

#include "platform/ar/ArSystem.h"
#include "platform/engine/Runtime.h"

namespace ar {

bool ArOcclusionManager::tryAcquireEnvironmentDepthCpuImage(ArCpuImage& image) const {
  ArSystem* system = runtime().findSystem<ArSystem>();
  return isActiveAndEnabled() && system && system->acquireDepthImage(image);
}

}  // namespace ar
