// The windowed game in a real window on a virtual X server: the mouse, as SDL reports it, plays
// from the main menu to a locked level, and the window's back buffer shows what a person sees
// there: the room's camera picture, the level drawn over it and the UI's texts.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/WindowedGame.h"
#include "core/SoGameStateManager.h"
#include "placement/MakeAppearOnPlane.h"
#include "platform/render/Camera.h"
#include "platform/render/DisplayMapping.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Ui.h"
#include "support/TempDir.h"
#include "ui/LevelSelectionButtons.h"

namespace wreckroom {
namespace {

constexpr float kFrame = 1.0f / 30.0f;

// Xvfb on a display number it picks itself, named in DISPLAY for this process's windows (one
// for the whole process). It ends with the process.
class VirtualDisplay {
 public:
  static void start() { static const VirtualDisplay display; }

 private:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("no pipe");
    m_pid = fork();
    if (m_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&readable, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start (scripts/install-deps.sh installs xvfb)");
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  ~VirtualDisplay() {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  pid_t m_pid = -1;
};

using Picture = std::unique_ptr<render::Texture2D>;

render::Color32 pixelAt(const render::Texture2D& picture, int x, int y) {
  const std::span<const std::uint8_t> bytes = picture.rawTextureData();
  const std::size_t at =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width()) + static_cast<std::size_t>(x)) * 4;
  return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
}

int difference(render::Color32 a, render::Color32 b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Pixels (bottom row first) that differ clearly between two pictures of one size, inside `r`
// (screen pixels).
int changedPixels(const render::Texture2D& a, const render::Texture2D& b, ui::Rect r) {
  int changed = 0;
  for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(a.height(), static_cast<int>(r.y + r.height)); ++y)
    for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(a.width(), static_cast<int>(r.x + r.width)); ++x)
      changed += difference(pixelAt(a, x, y), pixelAt(b, x, y)) > 30 ? 1 : 0;
  return changed;
}

struct Colours {
  std::size_t distinct = 0;
  double mean[3] = {0, 0, 0};
};

Colours coloursOf(const render::Texture2D& picture) {
  Colours c;
  std::set<std::uint32_t> seen;
  const std::span<const std::uint8_t> bytes = picture.rawTextureData();
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    seen.insert(static_cast<std::uint32_t>(bytes[i]) << 16 | static_cast<std::uint32_t>(bytes[i + 1]) << 8 |
                bytes[i + 2]);
    for (std::size_t k = 0; k < 3; ++k) c.mean[k] += bytes[i + k];
  }
  for (double& m : c.mean) m /= static_cast<double>(bytes.size() / 4);
  c.distinct = seen.size();
  return c;
}

// Plays the window with SDL's own events, as the mouse and the keyboard make them.
class WindowedGameTest : public ::testing::Test {
 protected:
  WindowedGameTest() {
    VirtualDisplay::start();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    game = std::make_unique<WindowedGame>(
        WindowedGameOptions{.assetsDir = WRECKROOM_ASSETS_DIR, .persistentDataDir = scratch / "data"});
  }

  engine::Runtime& rt() { return game->runtime(); }
  GameState state() { return rt().assets().load<SoGameStateManager>(kGameStateManagerAsset).gameState; }
  int windowHeight() { return game->window().height(); }

  void frame() { ASSERT_TRUE(game->frame(kFrame)); }
  void frames(float seconds) {
    for (float t = 0; t < seconds; t += kFrame) frame();
  }
  bool runUntil(GameState wanted, float seconds) {
    for (float t = 0; t < seconds && state() != wanted; t += kFrame) frame();
    return state() == wanted;
  }
  Picture screenshot() {
    Picture picture;
    game->frame(kFrame, &picture);
    return picture;
  }

  void pushButton(Uint32 type, engine::Vec2 screenPoint) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<int>(screenPoint.x);
    e.button.y = windowHeight() - 1 - static_cast<int>(screenPoint.y);
    SDL_PushEvent(&e);
  }
  void click(engine::Vec2 screenPoint) {
    pushButton(SDL_MOUSEBUTTONDOWN, screenPoint);
    frame();
    pushButton(SDL_MOUSEBUTTONUP, screenPoint);
    frame();
  }
  void click(ui::Graphic& control) { click(ui::tapPoint(control)); }
  void click(const std::string& name) {
    engine::SceneObject* o = rt().find(name);
    ASSERT_TRUE(o) << name;
    click(*o->getComponent<ui::Graphic>());
  }
  void holdKey(SDL_Keycode key, float seconds) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    frames(seconds);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    frame();
  }
  // Many colours, about as the room's own camera picture has them.
  void expectTheRoomsPicture(const render::Texture2D& picture) {
    const Colours seen = coloursOf(picture);
    EXPECT_GT(seen.distinct, 500u);
    render::Texture2D room(640, 480);
    ASSERT_TRUE(game->room().drawCameraImage(game->room().cameraPose(), room.rawTextureData()));
    const Colours roomColours = coloursOf(room);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(seen.mean[k], roomColours.mean[k], 25) << "channel " << k;
  }
  void closeTutorial() {
    if (rt().find("BTN_CloseTutorial")) click("BTN_CloseTutorial");
    frames(0.5f);
  }

  testsupport::TempDir scratch;
  std::unique_ptr<WindowedGame> game;
};

TEST_F(WindowedGameTest, TheMousePlaysToALockedLevelThatTheWindowShowsOverTheRoom) {
  frames(0.2f);
  click("BTN_Play");
  ASSERT_EQ(state(), GameState::ScanPlane);
  // Sweep the floor with the arrow keys until the game finds it.
  for (int sweep = 0; sweep < 4 && state() != GameState::PositionAndRotateLevel; ++sweep) {
    holdKey(SDLK_LEFT, 0.5f);
    holdKey(SDLK_RIGHT, 1.0f);
    holdKey(SDLK_LEFT, 0.5f);
  }
  ASSERT_TRUE(runUntil(GameState::PositionAndRotateLevel, 5));
  auto* menu = rt().findObjectOfType<LevelSelectionButtons>();
  ASSERT_TRUE(menu && !menu->listOfLevelSelectionButtons.empty());
  click(*menu->listOfLevelSelectionButtons[0]);
  closeTutorial();
  click("BTN_Lock");
  click("BTN_ConfirmPosition_InGameUI");
  ASSERT_EQ(state(), GameState::PutCarInPosition);
  closeTutorial();

  const Picture seen = screenshot();
  ASSERT_EQ(seen->width(), 450);
  ASSERT_EQ(seen->height(), 975);
  const ui::Rect whole{0, 0, 450, 975};

  // The UI's texts: blanking each one changes the pixels where it stands.
  std::vector<ui::Text*> texts;
  for (ui::Text* t : rt().findObjectsOfType<ui::Text>())
    if (t->isActiveAndEnabled() && !t->text.empty() && t->canvas() && !t->canvas()->isWorldSpace()) texts.push_back(t);
  ASSERT_FALSE(texts.empty());
  for (ui::Text* t : texts) {
    const std::string was = t->text;
    t->text.clear();
    const Picture blank = screenshot();
    t->text = was;
    EXPECT_GT(changedPixels(*seen, *blank, t->screenRect()), 20) << "the text \"" << was << "\" is not drawn";
  }

  // The level: without the UI, hiding it changes the picture around where its origin shows.
  std::vector<ui::Canvas*> canvases;
  for (ui::Canvas* c : rt().findObjectsOfType<ui::Canvas>())
    if (c->enabled()) canvases.push_back(c);
  for (ui::Canvas* c : canvases) c->setEnabled(false);
  const Picture withLevel = screenshot();
  engine::SceneObject* level =
      rt().find("AR Session Origin")->getComponent<MakeAppearOnPlane>()->spawnedObject.getOrNull();
  ASSERT_TRUE(level);
  const engine::Vec3 origin = render::Camera::main(rt())->worldToScreenPoint(level->transform().position());
  level->setActive(false);
  const Picture withoutLevel = screenshot();
  EXPECT_GT(changedPixels(*withLevel, *withoutLevel, whole), 450 * 975 / 200);
  EXPECT_GT(changedPixels(*withLevel, *withoutLevel, {origin.x - 100, origin.y - 100, 200, 200}), 1000)
      << "nothing of the level is drawn near its origin at " << origin.x << ", " << origin.y;

  // The camera picture alone: the room's colours, not one flat colour.
  for (render::MeshRenderer* m : rt().findObjectsOfType<render::MeshRenderer>()) m->setEnabled(false);
  expectTheRoomsPicture(*screenshot());
}

TEST_F(WindowedGameTest, TurnsToLandscapeWithTheWindowAndTheMouseFlicksTheCarAndEscapeQuits) {
  frames(0.2f);
  click("BTN_Play");
  ASSERT_EQ(state(), GameState::ScanPlane);
  frames(0.5f);

  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 975, 450);
  frames(0.2f);
  EXPECT_EQ(rt().screen().width, 975);
  EXPECT_EQ(rt().screen().height, 450);
  EXPECT_EQ(rt().screen().orientation, engine::ScreenOrientation::LandscapeRight);
  // The camera picture fills the turned screen (the scenes' UI is laid out for portrait).
  const std::vector<ui::Canvas*> canvases = rt().findObjectsOfType<ui::Canvas>();
  for (ui::Canvas* c : canvases) c->object().setActive(false);
  const Picture landscape = screenshot();
  for (ui::Canvas* c : canvases) c->object().setActive(true);
  ASSERT_EQ(landscape->width(), 975);
  expectTheRoomsPicture(*landscape);

  // Press on the car where the window shows it, drag away from the camera, let go.
  sim::Room& room = game->room();
  const sim::CarView car = room.carView(room.cameraPose(), room.cameraIntrinsics());
  ASSERT_TRUE(car.box) << "the car is not in view";
  const render::DisplayMapping mapping(640, 480, 975, 450, engine::ScreenOrientation::LandscapeRight);
  const engine::Vec2 onCar =
      mapping.cameraToScreen({(car.box->left + car.box->right) / 2, 480 - (car.box->top + car.box->bottom) / 2});
  const sim::Pose before = room.carPose();
  const auto distanceFromPhone = [&](const sim::Pose& p) {
    const engine::Vec3 d = p.position - room.cameraPose().position;
    return std::sqrt(d.x * d.x + d.z * d.z);
  };
  pushButton(SDL_MOUSEBUTTONDOWN, onCar);
  frame();
  for (int i = 1; i <= 5; ++i) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = static_cast<int>(onCar.x);
    move.motion.y = windowHeight() - 1 - static_cast<int>(onCar.y) - 12 * i;
    SDL_PushEvent(&move);
    frame();
  }
  pushButton(SDL_MOUSEBUTTONUP, {onCar.x, onCar.y + 60});
  frames(1.0f);
  const float travelled =
      std::hypot(room.carPose().position.x - before.position.x, room.carPose().position.z - before.position.z);
  EXPECT_GT(travelled, 0.1f);
  EXPECT_GT(distanceFromPhone(room.carPose()), distanceFromPhone(before) + 0.05f);

  // Escape, the back key, ends the game.
  SDL_Event escape{};
  escape.type = SDL_KEYDOWN;
  escape.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&escape);
  EXPECT_FALSE(game->frame(kFrame));
}

}  // namespace
}  // namespace wreckroom
