#pragma once
// The game in a desktop window: the AR view of the simulated room (its camera picture, the
// game's 3D scene from the AR camera, the UI on top), portrait or landscape by the window's
// shape, with the player's hands on the mouse and keys (see platform/window/PlayerInput.h) and
// sound through SDL2.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/render/Texture.h"
#include "platform/services/ServiceSettings.h"
#include "platform/sim/Room.h"
#include "platform/window/GameWindow.h"

namespace wreckroom {

struct WindowedGameOptions {
  std::filesystem::path assetsDir;
  std::filesystem::path persistentDataDir;
  services::ServiceSettings services{};
  std::string room = "living_room";  // assets/rooms
  std::uint64_t seed = 1;            // the room's tremor and the hand's flicks
  int width = 450, height = 975;     // the window's pixels at the start
};

class WindowedGame {
 public:
  // Opens the window on the main menu; throws window::WindowUnavailable when it cannot.
  explicit WindowedGame(const WindowedGameOptions& options);
  ~WindowedGame();
  WindowedGame(const WindowedGame&) = delete;
  WindowedGame& operator=(const WindowedGame&) = delete;

  // One frame: the window's events, the hand, a game step of `frameTime`, the view drawn and
  // shown (and, when `screenshot` is given, read back into a new picture of the window's size,
  // bottom row first). False once the window was closed or the game quit.
  bool frame(float frameTime, std::unique_ptr<render::Texture2D>* screenshot = nullptr);

  engine::Runtime& runtime();
  sim::Room& room();
  window::GameWindow& window();

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};

// Plays in a window until it is closed or the game quits, at the wall clock's pace; the game's
// log lines go to standard output. Throws window::WindowUnavailable when no window opens.
int playInWindow(const WindowedGameOptions& options);

}  // namespace wreckroom
