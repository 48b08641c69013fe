#pragma once
// Environment depth: for each camera frame, while the manager is enabled, a 160 × 90 image of
// float32 metres along the camera's view axis, covering the camera picture's view, top row
// first in the sensor's orientation (0 where nothing is within reach).
#include "platform/ar/CpuImage.h"
#include "platform/engine/Component.h"

namespace ar {

class ArOcclusionManager : public engine::Component {
 public:
  static constexpr int kDepthWidth = 160;
  static constexpr int kDepthHeight = 90;

  // The latest frame's depth; false while disabled or before the first frame.
  bool tryAcquireEnvironmentDepthCpuImage(ArCpuImage& image) const;
};

}  // namespace ar
