/*
 * Plays the game through its own pointer input and the simulated phone, advancing game time in
 * fixed steps and reading back the game state and on-screen texts. Waits, taps and the floor sweep
 * all move time through one step function, so the caller's hooks run around each frame. Taps by
 * name or level number first check that the control is the topmost element at its tap point. A
 * control that can't be tapped or an unexpected state throws PlayError, while a wait that runs out
 * returns false.
 */
#include "app/autoplay/Player.h"

#include "app/AllComponents.h"
#include "app/FloorSweep.h"
#include "core/SoGameStateManager.h"
#include "platform/engine/Engine.h"
#include "platform/sim/Room.h"
#include "platform/ui/Ui.h"
#include "ui/LevelMenuPages.h"
#include "ui/LevelSelectionButtons.h"

namespace wreckroom {

namespace {

constexpr const char* kNextLevelsPage = "BTN_NextLevels";
constexpr const char* kPreviousLevelsPage = "BTN_PreviousLevels";

ui::Button* buttonNamed(engine::Runtime& rt, const std::string& name) {
  engine::SceneObject* o = rt.find(name);
  return o ? o->getComponent<ui::Button>() : nullptr;
}

}  // namespace

Player::Player(engine::Runtime& runtime, float frameTime, std::function<void()> beforeStep,
               std::function<void()> afterStep)
    : m_rt(runtime),
      m_dt(frameTime),
      m_store(runtime.assets().load<SoGameStateManager>(kGameStateManagerAsset)),
      m_beforeStep(std::move(beforeStep)),
      m_afterStep(std::move(afterStep)) {}

void Player::step() {
  if (m_beforeStep) m_beforeStep();
  stepScripted(m_rt, m_dt);
  if (m_afterStep) m_afterStep();
}

void Player::wait(float seconds) {
  // Rounds up to whole steps: 0.5 seconds with a frame time of 0.2 runs three steps, 0.6 seconds
  // of game time. Zero or less runs none.
  for (float t = 0; t < seconds; t += m_dt) step();
}

// Tests the condition before each step, so one that already holds costs no game time. The last
// test after the loop catches a condition met by the final step, and makes a zero timeout a plain
// check.
bool Player::waitUntil(const std::function<bool()>& done, float timeout) {
  for (float t = 0; t < timeout; t += m_dt) {
    if (done()) return true;
    step();
  }
  return done();
}

void Player::tap(const std::string& name) {
  ui::Button* button = buttonNamed(m_rt, name);
  if (!button) throw PlayError("no control \"" + name + "\" on the screen");
  tap(*button, "\"" + name + "\"");
}

void Player::tap(ui::Button& button, const std::string& what) {
  const engine::Vec2 at = ui::tapPoint(button);
  ui::Graphic* top = m_rt.system<ui::EventSystem>().elementAt(at);
  // Something drawn over the button, such as a panel, would take the tap instead, so this stops
  // before any input is sent.
  if (!top || &top->object() != &button.object()) throw PlayError("control " + what + " cannot be tapped");
  tapAt(at, what);
}

void Player::tapAt(engine::Vec2 at, const std::string& what) {
  m_rt.log().write("Player: tap " + what);
  m_rt.input().pressPointer(at);
  // Press and release each get their own step, so the game sees the pointer down for a frame
  // before it goes up.
  step();
  m_rt.input().releasePointer();
  step();
}

bool Player::canTap(const std::string& name) const {
  ui::Button* button = buttonNamed(m_rt, name);
  if (!button) return false;
  ui::Graphic* top = m_rt.system<ui::EventSystem>().elementAt(ui::tapPoint(*button));
  return top && &top->object() == &button->object();
}

void Player::tapLevel(int number) {
  auto* menu = m_rt.findObjectOfType<LevelSelectionButtons>();
  if (!menu || number < 1 || number > static_cast<int>(menu->listOfLevelSelectionButtons.size()))
    throw PlayError("no button of level " + std::to_string(number) + " in the level menu");
  // Turns the menu's pages, as a player would, until the level's button shows.
  if (auto* pages = m_rt.findObjectOfType<LevelMenuPages>())
    for (int turns = pages->pageCount(); turns > 0; --turns) {
      // Levels count from 1 and pages from 0: with 6 buttons a page, level 7 gives (7 - 1) / 6 =
      // page 1. The page count bounds the turns, so a menu that doesn't move can't loop forever.
      const int wanted = (number - 1) / pages->buttonsPerPage();
      if (wanted == pages->page()) break;
      tap(wanted > pages->page() ? kNextLevelsPage : kPreviousLevelsPage);
    }
  tap(*menu->listOfLevelSelectionButtons[static_cast<std::size_t>(number - 1)], "level " + std::to_string(number));
}

void Player::dismissTutorial() {
  if (!m_rt.find("BTN_CloseTutorial")) return;
  tap("BTN_CloseTutorial");
  waitUntil([&] { return m_rt.find("BTN_CloseTutorial") == nullptr; }, 2);
}

bool Player::sweepUntilPlane(sim::Room& room, float timeout) {
  m_rt.log().write("Player: sweep the floor with the phone");
  room.phone().followPath(floorSweep(room));
  // The path only advances as the wait steps the game.
  const bool found = waitUntil([&] { return state() == GameState::PositionAndRotateLevel; }, timeout);
  room.phone().setPose(room.phone().heldPose(room.time()));  // the hand holds still
  return found;
}

GameState Player::state() const { return m_store.gameState; }

void Player::expect(GameState wanted, const std::string& after) const {
  if (state() != wanted)
    throw PlayError("after " + after + " the state is " + gameStateName(state()) + ", not " + gameStateName(wanted));
}

WinPanel Player::readWinPanel() const {
  auto text = [&](const char* name) {
    engine::SceneObject* o = m_rt.find(name);
    ui::Text* t = o ? o->getComponent<ui::Text>() : nullptr;
    return t ? t->text : std::string("(missing)");
  };
  WinPanel panel{.level = text("Text_LVLCount"), .pushes = text("Text_Pushes"), .score = text("Text_Score")};
  for (const char* star : {"RatingStar_01", "RatingStar_02", "RatingStar_03"}) panel.stars += m_rt.find(star) ? 1 : 0;
  return panel;
}

}  // namespace wreckroom
