// bench_tracking_frame [--model FILE]: what one camera frame costs the game from the camera
// manager's frame to the car collider moved, without the model run, against the model run itself
// (target: 15 % or less). Runs the real scenes in the living room with the phone watching the car;
// the camera's picture is drawn before the game's handlers run, so its drawing is not counted.
//
// The model's run time depends on its input (the post-processing sorts and suppresses what scores
// above its floor), so after each frame the same model, in an interpreter of its own, runs on the
// input the game made of that frame; the frame's cost without the model is the difference.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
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

  // The same model in an interpreter of its own, two threads as the game's.
  const engine::Files& files = rt.files();
  const std::string path = (std::filesystem::path(files.streamingAssetsPath()) / detector->fileName).string();
  wreckroom::InterpreterOptions options;
  options.threads = 2;
  wreckroom::Interpreter interpreter(wreckroom::FileUtil::LoadFile(files, rt.log(), path), std::move(options),
                                     rt.log());
  interpreter.AllocateTensors();
  const wreckroom::TensorInfo input = interpreter.GetInputTensorInfo(0);
  const bool int8Input = input.type == kTfLiteInt8;
  wreckroom::TextureToTensor conversion;
  wreckroom::ImageTensor<std::int8_t> tensor(input.shape[1], input.shape[2], input.shape[3]);

  // Handlers on both sides of the camera feed's: the first starts the clock, the last stops it and
  // then runs the model alone on what the game gave it.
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
    const render::Texture2D* picture = feed->m_CameraTexture.get();
    if (!picture) return;
    const Clock::time_point converting = Clock::now();
    conversion.ToTensor(conversion.Resize(*picture, detector->ssd->ResizeOptions()), tensor);
    conversionMillis.push_back(millisSince(converting));
    if (int8Input)
      for (std::int8_t& v : tensor.data) v = static_cast<std::int8_t>(static_cast<std::uint8_t>(v) ^ 0x80u);
    interpreter.SetInputTensorData(0, std::span<const std::int8_t>(tensor.data));
    const Clock::time_point invoking = Clock::now();
    interpreter.Invoke();
    const double modelRun = millisSince(invoking);
    frameMillis.push_back(frame);
    modelMillis.push_back(modelRun);
    withoutModelMillis.push_back(frame - modelRun);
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
  std::printf("the model run alone, on the frames' own inputs: %.3f ms\n", modelRun);
  std::printf("without the model run: %.3f ms, %.1f %% of the model run (target <= 15 %%)\n", pipeline,
              pipeline / modelRun * 100);
  return 0;
}
