// bench_tracking_frame [--model FILE]: what one camera frame costs the game from the camera
// manager's frame to the car collider moved, without the model run, against the model run itself
// (target: 15 % or less). Runs the real scenes in the living room with the phone watching the car;
// the camera's picture is drawn before the game's handlers run, so its drawing is not counted.
//
// The model's run is timed inside the frame (its run time depends on the picture: the
// post-processing sorts and suppresses what scores above its floor), and what is left of the frame
// is the pipeline's cost. The conversion alone is timed again after each frame, on its picture.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/tracking/TrackingRun.h"
#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "support/Timing.h"
#include "tracking/CpuImage_Simple.h"
#include "tracking/Player3DPositionOnPhysicsPlane.h"
#include "tracking/SsdSample.h"
#include "tracking/TextureToTensor.h"

namespace tr = wreckroom::tracking;
using Clock = std::chrono::steady_clock;

namespace {

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string model;
  for (int i = 1; i + 1 < argc; i += 2)
    if (!std::strcmp(argv[i], "--model")) model = argv[i + 1];
  constexpr int kFrames = 120;
  tr::TrackingRun run({.assetsDir = WRECKROOM_ASSETS_DIR,
                       .persistentDataDir = std::filesystem::temp_directory_path() / "bench_tracking_frame_data",
                       .room = "living_room",
                       .seed = 3,
                       .model = model,
                       .dropFrames = {}});
  engine::Runtime& rt = run.runtime();
  auto* detector = rt.findObjectOfType<wreckroom::SsdSample>();
  auto* feed = rt.findObjectOfType<wreckroom::CpuImage_Simple>();
  auto* ground = rt.findObjectOfType<wreckroom::Player3DPositionOnPhysicsPlane>();
  if (!detector || !detector->ssd || !feed || !ground) {
    std::printf("the game scene runs no detector model (give one with --model FILE)\n");
    return 1;
  }

  wreckroom::TextureToTensor conversion;
  wreckroom::ImageTensor<std::int8_t> tensor(detector->ssd->ResizeOptions().height,
                                             detector->ssd->ResizeOptions().width, 3);

  // Handlers on both sides of the camera feed's: the first starts the clock, the last stops it.
  ar::ArCameraManager& camera = *feed->cameraManager();
  Clock::time_point started;
  std::vector<double> frameMillis, modelMillis, withoutModelMillis, conversionMillis;
  feed->setEnabled(false);
  engine::ScopedSubscription before = camera.frameReceived.add([&](const ar::ArCameraFrameEventArgs&) {
    ar::ArCpuImage image;
    if (camera.tryAcquireLatestCpuImage(image)) image.release();
    started = Clock::now();
  });
  feed->setEnabled(true);
  engine::ScopedSubscription after = camera.frameReceived.add([&](const ar::ArCameraFrameEventArgs&) {
    const double frame = millisSince(started);
    const double modelRun = std::chrono::duration<double, std::milli>(detector->ssd->lastModelRunTime()).count();
    frameMillis.push_back(frame);
    modelMillis.push_back(modelRun);
    withoutModelMillis.push_back(frame - modelRun);
    if (const render::Texture2D* picture = feed->m_CameraTexture.get()) {
      const Clock::time_point converting = Clock::now();
      conversion.ToTensor(conversion.Resize(*picture, detector->ssd->ResizeOptions()), tensor);
      conversionMillis.push_back(millisSince(converting));
    }
  });
  run.flick();
  for (int i = 0; i < kFrames; ++i) run.next();
  if (frameMillis.empty()) {
    std::printf("the game saw no camera frame\n");
    return 1;
  }
  const double raycast = bench::medianMilliseconds(kFrames, [&] { ground->PhysicsRaycast(); });

  const double modelRun = median(modelMillis);
  const double pipeline = median(withoutModelMillis) + raycast;
  std::printf("%zu camera frames\n", frameMillis.size());
  std::printf("camera frame to collider moved (feed, conversion, detector, handlers, floor ray): %.3f ms a frame\n",
              median(frameMillis) + raycast);
  std::printf("  of which the conversion (turn, resize, read-back, tensor): %.3f ms, the floor ray: %.3f ms\n",
              median(conversionMillis), raycast);
  std::printf("the model run (inside the frame): %.3f ms\n", modelRun);
  std::printf("without the model run: %.3f ms, %.1f %% of the model run (target <= 15 %%)\n", pipeline,
              pipeline / modelRun * 100);
  return 0;
}
