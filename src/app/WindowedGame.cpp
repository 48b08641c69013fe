#include "app/WindowedGame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include "app/AllComponents.h"
#include "platform/ar/Ar.h"
#include "platform/engine/Error.h"
#include "platform/media/Audio.h"
#include "platform/media/SdlAudioOutput.h"
#include "platform/render/DisplayMapping.h"
#include "platform/render/FrameTarget.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/Renderer.h"
#include "platform/sim/RoomRenderer.h"
#include "platform/ui/GameView.h"
#include "platform/window/PlayerInput.h"

namespace wreckroom {

namespace {

// A press this near the car's outline in the picture picks it up (camera pixels).
constexpr float kCarGrip = 12;
// How near the hand may bring the phone to a wall (metres).
constexpr float kWallDistance = 0.1f;

// How fast the car leaves for a drag of `metres` across the floor (metres a second).
float flickSpeed(float metres) { return std::clamp(4.0f * metres, 0.2f, 3.0f); }

}  // namespace

// Declared in the order they are needed: the context first, the runtime (whose components hold
// GL objects and whose AR update reads the room) last, so that it goes first.
struct WindowedGame::Parts {
  window::GameWindow window;
  render::Renderer renderer;
  sim::RoomRenderer pictures{renderer};
  ui::GameView view{renderer};
  render::DefaultFramebuffer framebuffer{window.width(), window.height()};
  std::unique_ptr<sim::Room> room;
  engine::Runtime runtime;
  window::Hand hand;
  window::Finger finger;
  sim::Hold hold = sim::Hold::Portrait;
  bool closed = false;

  explicit Parts(const WindowedGameOptions& o)
      : window("wreckroom", o.width, o.height),
        room(sim::Room::load(o.assetsDir, o.room, o.seed)),
        runtime(engine::RuntimeOptions{.assetsDir = o.assetsDir, .persistentDataDir = o.persistentDataDir}),
        hand(room->defaultPhonePose()) {
    const sim::FloorDescription& floor = room->description().floor;
    hand.keepWithin(floor.width / 2 - kWallDistance, floor.depth / 2 - kWallDistance);
    registerAllComponents();
    installSystems(runtime, o.services);
    try {
      runtime.system<media::Audio>().setBackend(std::make_unique<media::SdlAudioOutput>());
    } catch (const engine::EngineError& e) {
      runtime.log().warning(std::string("The game plays without sound: ") + e.what());
    }
    room->setFrameSource(&pictures);
    ar::attachRoom(runtime, *room);
    runtime.system<render::RenderPipeline>().setFrameSink([this] { view.draw(runtime, framebuffer); });
    fitScreen();
    runtime.loadScene("MainMenu");
  }

  // The game's screen is the window: its size, portrait when it stands upright.
  void fitScreen() {
    const int w = window.width(), h = window.height();
    framebuffer.resize(w, h);
    engine::Screen& screen = runtime.screen();
    screen.width = w;
    screen.height = h;
    const bool landscape = w > h;
    screen.orientation = landscape ? engine::ScreenOrientation::LandscapeRight : engine::ScreenOrientation::Portrait;
    hold = landscape ? sim::Hold::LandscapeRight : sim::Hold::Portrait;
  }

  // The sensor pixel (from the picture's top-left) under a screen point.
  engine::Vec2 sensorPixel(engine::Vec2 screenPoint) {
    const sim::CameraIntrinsics& camera = room->cameraIntrinsics();
    const engine::Screen& screen = runtime.screen();
    const render::DisplayMapping mapping(camera.width, camera.height, screen.width, screen.height, screen.orientation);
    const engine::Vec2 picture = mapping.screenToCamera(screenPoint);
    return {picture.x, static_cast<float>(camera.height) - picture.y};
  }

  bool carUnder(engine::Vec2 screenPoint) {
    const sim::CarView car = room->carView(room->cameraPose(), room->cameraIntrinsics());
    if (!car.box) return false;
    const engine::Vec2 p = sensorPixel(screenPoint);
    return p.x >= car.box->left - kCarGrip && p.x <= car.box->right + kCarGrip && p.y >= car.box->top - kCarGrip &&
           p.y <= car.box->bottom + kCarGrip;
  }

  // Where the view through a screen point meets the floor (room frame); none above the horizon.
  std::optional<engine::Vec3> floorPoint(engine::Vec2 screenPoint) {
    const sim::Pose camera = room->cameraPose();
    const engine::Vec3 ray = camera.rotation * room->cameraIntrinsics().unproject(sensorPixel(screenPoint));
    if (ray.y >= -1e-4f) return std::nullopt;
    return camera.position + ray * (-camera.position.y / ray.y);
  }

  void throwCar(const window::Finger::Flick& flick) {
    const std::optional<engine::Vec3> from = floorPoint(flick.from), to = floorPoint(flick.to);
    if (!from || !to) return;
    const engine::Vec3 drag{to->x - from->x, 0, to->z - from->z};
    const float metres = std::sqrt(drag.x * drag.x + drag.z * drag.z);
    if (metres < 0.01f) return;  // a press without a drag leaves the car where it is
    room->flick(drag / metres, flickSpeed(metres));
  }

  void handle(const window::WindowEvent& e) {
    using Kind = window::WindowEvent::Kind;
    engine::Input& input = runtime.input();
    const engine::Vec2 at = window::screenPoint(e.position, window.height());
    switch (e.kind) {
      case Kind::PointerDown:
        finger.press(at, carUnder(at), input);
        break;
      case Kind::PointerMove:
        finger.move(at, input);
        break;
      case Kind::PointerUp:
        if (const auto flick = finger.release(at, input)) throwCar(*flick);
        break;
      case Kind::KeyDown:
        hand.setKey(e.key, true);
        input.pressKey(e.key);
        break;
      case Kind::KeyUp:
        hand.setKey(e.key, false);
        input.releaseKey(e.key);
        break;
      case Kind::Resized:
        fitScreen();
        break;
      case Kind::Closed:
        closed = true;
        break;
    }
  }
};

WindowedGame::WindowedGame(const WindowedGameOptions& options) : m_parts(std::make_unique<Parts>(options)) {}

WindowedGame::~WindowedGame() = default;

bool WindowedGame::frame(float frameTime, std::unique_ptr<render::Texture2D>* screenshot) {
  Parts& p = *m_parts;
  for (const window::WindowEvent& e : p.window.pollEvents()) p.handle(e);
  p.hand.update(frameTime);
  p.room->phone().setPose(p.hand.sensorPose(p.hold));
  p.runtime.step(frameTime);
  if (screenshot) {
    *screenshot = std::make_unique<render::Texture2D>(p.framebuffer.width(), p.framebuffer.height());
    p.framebuffer.readColor(**screenshot);
  }
  p.window.present();
  return !p.closed && !p.runtime.quitRequested();
}

engine::Runtime& WindowedGame::runtime() { return m_parts->runtime; }
sim::Room& WindowedGame::room() { return *m_parts->room; }
window::GameWindow& WindowedGame::window() { return m_parts->window; }

int playInWindow(const WindowedGameOptions& options) {
  WindowedGame game(options);
  engine::Log& log = game.runtime().log();
  for (const std::string& line : log.lines()) std::cout << line << '\n';  // the start's, a missing sound device
  log.setEcho([](const std::string& line) { std::cout << line << '\n' << std::flush; });
  // Frames take the wall clock's time, at most 60 a second (without vertical sync the loop would
  // spin), but no more than a fifteenth of a second each: a slow frame slows the game down rather
  // than letting the car jump.
  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::duration<double> kShortest(1.0 / 60.0);
  Clock::time_point last = Clock::now();
  float frameTime = static_cast<float>(kShortest.count());
  while (game.frame(frameTime)) {
    std::this_thread::sleep_until(last + std::chrono::duration_cast<Clock::duration>(kShortest));
    const Clock::time_point now = Clock::now();
    frameTime = std::min(std::chrono::duration<float>(now - last).count(), 1.0f / 15.0f);
    last = now;
  }
  return 0;
}

}  // namespace wreckroom
