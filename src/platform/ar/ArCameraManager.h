#pragma once
// The phone camera as the AR platform gives it: a frame-received event once per camera frame
// (30 a second of game time, raised from the AR update on the main thread), and the latest
// frame's picture as a CPU image (640 × 480 RGBA, top row first, the sensor's landscape
// orientation). The picture is drawn only when it is acquired.
#include "platform/ar/CpuImage.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/sim/Camera.h"

namespace ar {

struct ArCameraFrameEventArgs {
  double timestamp = 0;  // game seconds of the frame
};

using ArCameraIntrinsics = sim::CameraIntrinsics;

class ArCameraManager : public engine::Component {
 public:
  engine::Event<const ArCameraFrameEventArgs&> frameReceived;

  // The latest frame's picture; false when there is no frame yet or no picture can be had.
  bool tryAcquireLatestCpuImage(ArCpuImage& image) const;
  // The camera's intrinsics at its own resolution; false before the AR platform runs.
  bool tryGetIntrinsics(ArCameraIntrinsics& intrinsics) const;
};

}  // namespace ar
