#include "app/commands/tutorial_videos_command.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/GlContext.h"
#include "platform/render/Png.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/sim/Room.h"
#include "platform/sim/RoomRenderer.h"

namespace commands {

namespace {

// The car set down: carried in from beside its start over this many frames, then left resting.
constexpr int kSetDownFrames = 12;
constexpr float kCarriedFrom = 0.25f;  // metres to the side of the start
// The flick: the car waits a few frames, then leaves along its heading at this speed.
constexpr int kFlickFrame = 4;
constexpr float kFlickSpeed = 0.9f;  // metres a second
constexpr float kFieldOfView = 52;   // degrees across the short side
// Colours are kept to this many levels a channel: the clips ship with the game, and the wood's
// fine grain would otherwise make every frame many times larger for no visible gain.
constexpr int kColourLevels = 24;

std::uint8_t quantised(std::uint8_t v) {
  constexpr float step = 255.0f / (kColourLevels - 1);
  return static_cast<std::uint8_t>(std::lround(std::round(static_cast<float>(v) / step) * step));
}

struct Clip {
  const char* name;
  int width, height;
  sim::Pose camera;
};

// A still camera of the clip's size, upright (a phone held in landscape, whatever the picture's
// shape), looking at `target` from `eye`.
sim::CameraIntrinsics intrinsicsOf(int width, int height) {
  const float f =
      static_cast<float>(std::min(width, height)) * 0.5f / std::tan(kFieldOfView * 0.5f * engine::kDegToRad);
  return {width, height, f, f, static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f};
}

class ClipWriter {
 public:
  ClipWriter(sim::Room& room, const Clip& clip, const std::filesystem::path& dir)
      : m_room(room),
        m_clip(clip),
        m_dir(dir / clip.name),
        m_intrinsics(intrinsicsOf(clip.width, clip.height)),
        m_image(clip.width, clip.height, render::TextureFormat::RGB24) {
    std::filesystem::create_directories(m_dir);
    m_rgba.resize(static_cast<std::size_t>(clip.width * clip.height * 4));
  }

  void frame(sim::RoomRenderer& pictures, int n) {
    pictures.drawCameraImage(m_room, m_clip.camera, m_intrinsics, m_rgba);
    // CPU images are bottom row first, pictures top row first.
    std::uint8_t* rgb = m_image.rawTextureData().data();
    const auto width = static_cast<std::size_t>(m_clip.width);
    for (int y = 0; y < m_clip.height; ++y) {
      const std::uint8_t* from = &m_rgba[static_cast<std::size_t>(y) * width * 4];
      std::uint8_t* to = rgb + static_cast<std::size_t>(m_clip.height - 1 - y) * width * 3;
      for (std::size_t x = 0; x < width; ++x, from += 4, to += 3)
        to[0] = quantised(from[0]), to[1] = quantised(from[1]), to[2] = quantised(from[2]);
    }
    char name[32];
    std::snprintf(name, sizeof name, "frame_%03d.png", n);
    render::savePng(m_image, m_dir / name);
  }
  const std::filesystem::path& dir() const { return m_dir; }

 private:
  sim::Room& m_room;
  Clip m_clip;
  std::filesystem::path m_dir;
  sim::CameraIntrinsics m_intrinsics;
  render::Texture2D m_image;
  std::vector<std::uint8_t> m_rgba;
};

double frameTime(int n) { return static_cast<double>(n) / kTutorialFrameRate; }

void renderPlaceCar(const std::filesystem::path& assetsDir, const std::string& roomName, std::uint64_t seed,
                    sim::RoomRenderer& pictures, const std::filesystem::path& out) {
  auto room = sim::Room::load(assetsDir, roomName, seed);
  const sim::Pose start = room->carStartPose();
  const engine::Vec3 eye = start.apply({-0.08f, 0.3f, -0.28f});
  ClipWriter clip(
      *room,
      {"PlaceCar", kTutorialShortSide, kTutorialLongSide, sim::lookAt(eye, start.position, sim::Hold::LandscapeRight)},
      out);
  for (int n = 0; n < kTutorialFrames; ++n) {
    if (n < kSetDownFrames) {
      const float left = kCarriedFrom * (1 - static_cast<float>(n) / (kSetDownFrames - 1));
      room->placeCar({start.apply({-left, 0, 0}), start.rotation});
    }
    room->advanceTo(frameTime(n));
    clip.frame(pictures, n);
  }
}

void renderFlickCar(const std::filesystem::path& assetsDir, const std::string& roomName, std::uint64_t seed,
                    sim::RoomRenderer& pictures, const std::filesystem::path& out) {
  auto room = sim::Room::load(assetsDir, roomName, seed);
  const sim::Pose start = room->carStartPose();
  room->placeCar(start);
  // Behind the start, a little to the side, looking along the car's path.
  const engine::Vec3 eye = start.apply({0.1f, 0.22f, -0.3f});
  ClipWriter clip(*room,
                  {"FlickCar", kTutorialLongSide, kTutorialShortSide,
                   sim::lookAt(eye, start.apply({0, 0, 0.3f}), sim::Hold::LandscapeRight)},
                  out);
  for (int n = 0; n < kTutorialFrames; ++n) {
    if (n == kFlickFrame) room->flick(start.forward(), kFlickSpeed);
    room->advanceTo(frameTime(n));
    clip.frame(pictures, n);
  }
}

}  // namespace

void registerTutorialVideosCommand(CLI::App& app, std::function<std::filesystem::path()> assetsDir, std::ostream& out,
                                   std::ostream& err) {
  struct Args {
    std::string room = "living_room", out;
    std::uint64_t seed = 1;
  };
  auto args = std::make_shared<Args>();
  CLI::App* sim = app.get_subcommand("sim");
  CLI::App* tutorial = sim->add_subcommand("tutorial", "Render the tutorial slides' videos from the simulated room");
  tutorial->add_option("--room", args->room, "Room name (assets/rooms/NAME.json)");
  tutorial->add_option("--seed", args->seed, "Seed of the room's hand (the flick)");
  tutorial->add_option("--out", args->out, "Folder of the clips' frame folders (created when needed)")->required();
  tutorial->callback([=, &out, &err] {
    try {
      render::HeadlessGlContext context;
      render::Renderer renderer;
      sim::RoomRenderer pictures(renderer);
      renderPlaceCar(assetsDir(), args->room, args->seed, pictures, args->out);
      renderFlickCar(assetsDir(), args->room, args->seed, pictures, args->out);
      for (const char* clip : {"PlaceCar", "FlickCar"})
        out << "Rendered " << kTutorialFrames << " frames of " << clip << " to "
            << (std::filesystem::path(args->out) / clip).string() << "\n";
    } catch (const std::exception& e) {
      err << "wreckroom sim tutorial: " << e.what() << "\n";
      throw CLI::RuntimeError(1);
    }
  });
}

}  // namespace commands
