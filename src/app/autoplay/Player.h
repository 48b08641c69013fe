#pragma once
// The hands of a scripted player: taps on the screen where a control shows (a finger's press and
// release, refused when something else lies over the control), the phone swept over the floor,
// the level menu and the tutorial popups, and the win panel read as it shows. Everything goes
// through the game's input; nothing is called on the game's components.
#include <functional>
#include <stdexcept>
#include <string>

#include "core/GameState.h"
#include "platform/engine/Math.h"

namespace engine {
class Runtime;
}
namespace sim {
class Room;
}
namespace ui {
class Button;
}

namespace wreckroom {

class SoGameStateManager;

// A control the player looked for and could not press, or a state the game did not reach.
class PlayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the win panel shows.
struct WinPanel {
  std::string level, pushes, score;
  int stars = 0;
};

class Player {
 public:
  // Steps of `frameTime`; `beforeStep` and `afterStep`, when set, run around each one
  // (recording, counting).
  Player(engine::Runtime& runtime, float frameTime, std::function<void()> beforeStep = {},
         std::function<void()> afterStep = {});

  void step();
  void wait(float seconds);
  // Steps until `done` holds or `timeout` seconds of game time have passed; whether it held.
  bool waitUntil(const std::function<bool()>& done, float timeout);

  // Presses and releases the pointer where the control shows, as a finger would; throws
  // PlayError when there is no such control or something else lies over it.
  void tap(const std::string& name);
  void tap(ui::Button& button, const std::string& what);
  // Presses and releases at a screen point.
  void tapAt(engine::Vec2 at, const std::string& what);
  // Whether the control shows and a tap would reach it.
  bool canTap(const std::string& name) const;
  // The level menu's button of a level number.
  void tapLevel(int number);
  // Closes the tutorial popup when one shows, and waits until it has gone.
  void dismissTutorial();
  // Sweeps the phone over the floor until the game reports the first plane, then holds it still;
  // whether a plane came within `timeout`.
  bool sweepUntilPlane(sim::Room& room, float timeout);

  GameState state() const;
  void expect(GameState state, const std::string& after) const;
  WinPanel readWinPanel() const;

 private:
  engine::Runtime& m_rt;
  float m_dt;
  SoGameStateManager& m_store;
  std::function<void()> m_beforeStep, m_afterStep;
};

}  // namespace wreckroom
