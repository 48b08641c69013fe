#include "app/WalkThrough.h"

#include <ostream>
#include <stdexcept>

#include "app/AllComponents.h"
#include "core/SoGameStateManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

namespace {

// The player's script: each control, and the state it leads to.
struct Press {
  const char* control;
  GameState expected;
};
constexpr Press kScript[] = {
    {"BTN_Play", GameState::ScanPlane},                             // main menu: start a game
    {"BTN_PlaneFound", GameState::PositionAndRotateLevel},          // stands in for the first plane
    {"BTN_ConfirmPosition_InGameUI", GameState::PutCarInPosition},  // the level is in place
    {"BTN_CarOnStartZone", GameState::wait},                        // stands in for the start countdown
    {"BTN_Flick", GameState::round},                                // stands in for the car leaving the zone
};

class Player {
 public:
  Player(engine::Runtime& rt, float frameTime) : m_rt(rt), m_dt(frameTime) {}

  void step() { stepScripted(m_rt, m_dt); }

  // Presses and releases the pointer at the control's centre, as a finger would.
  void tap(const std::string& name) {
    engine::SceneObject* o = m_rt.find(name);
    ui::Button* button = o ? o->getComponent<ui::Button>() : nullptr;
    if (!button) throw std::runtime_error("no control \"" + name + "\" on the screen");
    const engine::Vec2 at = ui::tapPoint(*button);
    ui::Graphic* top = m_rt.system<ui::EventSystem>().elementAt(at);
    if (!top || &top->object() != o) throw std::runtime_error("control \"" + name + "\" cannot be tapped");
    m_rt.log().write("Walk-through: tap \"" + name + "\"");
    m_rt.input().pressPointer(at);
    step();
    m_rt.input().releasePointer();
    step();
  }

  // Reads the win panel as the player sees it and writes what it shows to the log.
  void readWinPanel() {
    auto text = [&](const char* name) {
      engine::SceneObject* o = m_rt.find(name);
      ui::Text* t = o ? o->getComponent<ui::Text>() : nullptr;
      return t ? t->text : std::string("(missing)");
    };
    int stars = 0;
    for (const char* star : {"RatingStar_01", "RatingStar_02", "RatingStar_03"}) stars += m_rt.find(star) ? 1 : 0;
    m_rt.log().write("Walk-through: the win panel shows level " + text("Text_LVLCount") + ", pushes " +
                     text("Text_Pushes") + ", score " + text("Text_Score") + ", " + std::to_string(stars) + " star(s)");
  }

 private:
  engine::Runtime& m_rt;
  float m_dt;
};

}  // namespace

WalkThroughResult runWalkThrough(const WalkThroughOptions& options) {
  registerAllComponents();
  WalkThroughResult result;
  engine::Runtime rt(
      engine::RuntimeOptions{.assetsDir = options.assetsDir, .persistentDataDir = options.persistentDataDir});
  installSystems(rt, options.services);
  auto& store = rt.assets().load<SoGameStateManager>(kGameStateManagerAsset);
  Player player(rt, options.frameTime);
  try {
    rt.loadScene("MainMenu");
    player.step();
    for (const Press& p : kScript) {
      player.tap(p.control);
      if (store.gameState != p.expected)
        throw std::runtime_error("after \"" + std::string(p.control) + "\" the state is " +
                                 gameStateName(store.gameState) + ", not " + gameStateName(p.expected));
    }
    const float roundStart = rt.time().time();
    while (store.gameState == GameState::round && rt.time().time() - roundStart < options.roundTimeout) player.step();
    player.step();  // the frame after the win
    result.won = store.gameState == GameState::GameWin;
    if (result.won) player.readWinPanel();
    if (!result.won) result.failure = "the round ended in " + gameStateName(store.gameState) + ", not GameWin";
  } catch (const std::exception& e) {
    result.failure = e.what();
  }
  result.log = rt.log().lines();
  return result;
}

int printWalkThrough(const WalkThroughOptions& options, std::ostream& out, std::ostream& err) {
  WalkThroughResult r = runWalkThrough(options);
  for (const std::string& line : r.log) out << line << '\n';
  if (!r.won) err << "walk-through failed: " << r.failure << '\n';
  return r.won ? 0 : 1;
}

}  // namespace wreckroom
