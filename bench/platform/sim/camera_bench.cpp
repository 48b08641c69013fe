// Frames per second of the simulated room's camera in each shipped room: a 640 x 480 picture
// and its 160 x 90 environment depth, drawn with the GL renderer and read back, on the headless
// context (2 rasteriser threads unless LP_NUM_THREADS says otherwise). Beside it, what the depth
// costs drawn and cast as rays, which is how the room chose to draw it.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/render/GlContext.h"
#include "platform/sim/RoomRenderer.h"
#include "support/Timing.h"

namespace {

constexpr int kRuns = 150;
constexpr double kTargetFramesPerSecond = 100;

// The room's own view, then the car from three sides at arm's length and farther.
std::vector<sim::Pose> views(const sim::Room& room) {
  const engine::Vec3 car = room.carPose().position;
  return {room.defaultPhonePose(), sim::lookAt(car + engine::Vec3{0.5f, 0.6f, -0.4f}, car),
          sim::lookAt(car + engine::Vec3{-1.2f, 0.9f, 0.6f}, car),
          sim::lookAt(car + engine::Vec3{0.2f, 0.35f, 1.1f}, car)};
}

}  // namespace

int main() {
  render::HeadlessGlContext context;
  render::Renderer renderer;
  std::printf("renderer: %s, %s threads\n", context.rendererName(),
              std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "?");
  bool allMet = true;
  for (const std::string& name : sim::roomNames(WRECKROOM_ASSETS_DIR)) {
    auto room = sim::Room::load(WRECKROOM_ASSETS_DIR, name, 1);
    sim::RoomRenderer pictures(renderer);
    room->setFrameSource(&pictures);
    const sim::CameraIntrinsics camera = room->cameraIntrinsics();
    const sim::CameraIntrinsics depthCamera = camera.resized(160, 90);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(camera.width * camera.height * 4));
    std::vector<float> depth(160 * 90);
    const std::vector<sim::Pose> poses = views(*room);
    std::size_t next = 0;
    const auto pose = [&] { return poses[next++ % poses.size()]; };

    const auto frame = [&] {
      const sim::Pose p = pose();
      room->drawCameraImage(p, rgba);
      room->depthImage(p, depthCamera, depth);
    };
    for (int i = 0; i < 8; ++i) frame();  // textures made and uploaded
    const double frameMs = bench::medianMilliseconds(kRuns, frame);
    const double drawnDepthMs =
        bench::medianMilliseconds(kRuns, [&] { pictures.drawDepthImage(*room, pose(), depthCamera, depth); });
    const double castDepthMs =
        bench::medianMilliseconds(kRuns, [&] { room->castDepthImage(pose(), depthCamera, depth); });
    const double fps = 1000.0 / frameMs;
    allMet = allMet && fps >= kTargetFramesPerSecond;
    std::printf(
        "bench_sim_camera: %-12s camera frame 640 x 480 + depth 160 x 90, drawn and read back: %.2f ms, %.0f frames/s "
        "(depth alone: drawn %.2f ms, cast %.2f ms)\n",
        name.c_str(), frameMs, fps, drawnDepthMs, castDepthMs);
  }
  std::printf("target: at least %.0f frames/s in every room: %s\n", kTargetFramesPerSecond, allMet ? "met" : "NOT met");
  return 0;
}
