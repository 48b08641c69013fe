// bench_tracking_frame [--model FILE]: what one camera frame costs the game from the camera
// manager's frame to the car collider moved, without the model run, against the model run itself
// (target: 15 % or less). Runs the real scenes in the living room with the phone watching the car;
// the camera's picture is drawn before the game's handlers run, so its drawing is not counted.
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
#include "tracking/FileUtil.h"
#include "tracking/Interpreter.h"
#include "tracking/Player3DPositionOnPhysicsPlane.h"
#include "tracking/SsdSample.h"

namespace tr = wreckroom::tracking;
using Clock = std::chrono::steady_clock;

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
  // Handlers on both sides of the camera feed's: the first draws the picture and starts the clock.
  ar::ArCameraManager& camera = *feed->cameraManager();
  Clock::time_point started;
  std::vector<double> frameMillis;
  feed->setEnabled(false);
  engine::ScopedSubscription before = camera.frameReceived.add([&](const ar::ArCameraFrameEventArgs&) {
    ar::ArCpuImage image;
    if (camera.tryAcquireLatestCpuImage(image)) image.release();
    started = Clock::now();
  });
  feed->setEnabled(true);
  engine::ScopedSubscription after = camera.frameReceived.add([&](const ar::ArCameraFrameEventArgs&) {
    frameMillis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  });
  run.flick();
  for (int i = 0; i < kFrames; ++i) run.next();
  std::sort(frameMillis.begin(), frameMillis.end());
  const double frame = frameMillis[frameMillis.size() / 2];
  const double raycast = bench::medianMilliseconds(kFrames, [&] { ground->PhysicsRaycast(); });

  // The model run alone: the same model in an interpreter of its own, two threads as the game's.
  const engine::Files& files = rt.files();
  const std::string path = (std::filesystem::path(files.streamingAssetsPath()) / detector->fileName).string();
  wreckroom::InterpreterOptions options;
  options.threads = 2;
  wreckroom::Interpreter interpreter(wreckroom::FileUtil::LoadFile(files, rt.log(), path), std::move(options),
                                     rt.log());
  interpreter.AllocateTensors();
  const double modelRun = bench::medianMilliseconds(kFrames, [&] { interpreter.Invoke(); });

  const double pipeline = frame - modelRun + raycast;
  std::printf("camera frame to collider moved (feed, conversion, detector, handlers, floor ray): %.3f ms a frame\n",
              frame + raycast);
  std::printf("the model run alone: %.3f ms\n", modelRun);
  std::printf("without the model run: %.3f ms, %.1f %% of the model run (target <= 15 %%)\n", pipeline,
              pipeline / modelRun * 100);
  return 0;
}
