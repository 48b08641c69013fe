#include "app/WalkThrough.h"

#include <ostream>
#include <stdexcept>

#include "app/AllComponents.h"
#include "app/FloorSweep.h"
#include "core/SoGameStateManager.h"
#include "editor/LevelExport.h"
#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/sim/Room.h"
#include "platform/ui/Ui.h"
#include "ui/LevelSelectionButtons.h"

namespace wreckroom {

namespace {

// The scripted hands and eyes of the run. Its taps throw when a control is missing or covered,
// while its waits simply run out, so follow a wait that matters with `expect`.
class Player {
 public:
  Player(engine::Runtime& rt, float frameTime)
      : m_rt(rt), m_dt(frameTime), m_store(rt.assets().load<SoGameStateManager>(kGameStateManagerAsset)) {}

  void step() { stepScripted(m_rt, m_dt); }
  void wait(float seconds) {
    // A part of a frame costs a whole step: 0.05 s at 1/30 s a frame takes two. The frame time
    // must be above zero or the loop would not end.
    for (float t = 0; t < seconds; t += m_dt) step();
  }

  // Presses and releases the pointer where the control shows, as a finger would.
  void tap(const std::string& name) {
    engine::SceneObject* o = m_rt.find(name);
    ui::Button* button = o ? o->getComponent<ui::Button>() : nullptr;
    if (!button) throw std::runtime_error("no control \"" + name + "\" on the screen");
    tap(*button, "\"" + name + "\"");
  }
  void tap(ui::Button& button, const std::string& what) {
    const engine::Vec2 at = ui::tapPoint(button);
    ui::Graphic* top = m_rt.system<ui::EventSystem>().elementAt(at);
    // The topmost graphic must sit on the button's own object. Anything else there, even a graphic
    // on a child object, counts as covering it.
    if (!top || &top->object() != &button.object()) throw std::runtime_error("control " + what + " cannot be tapped");
    m_rt.log().write("Walk-through: tap " + what);
    // Press and release fall in separate steps, so the game gets a frame with the pointer down and
    // one with it up. Each tap therefore costs two frames of game time.
    m_rt.input().pressPointer(at);
    step();
    m_rt.input().releasePointer();
    step();
  }
  // The level menu's button of a level number.
  void tapLevel(int number) {
    auto* menu = m_rt.findObjectOfType<LevelSelectionButtons>();
    if (!menu || number < 1 || number > static_cast<int>(menu->listOfLevelSelectionButtons.size()))
      throw std::runtime_error("no button of level " + std::to_string(number) + " in the level menu");
    // Levels count from 1 and the list from 0, so level 1 is entry 0; the range check above keeps
    // the index inside the list.
    tap(*menu->listOfLevelSelectionButtons[static_cast<std::size_t>(number - 1)], "level " + std::to_string(number));
  }
  // Closes the tutorial popup when one shows, and waits until it has gone.
  void dismissTutorial() {
    engine::SceneObject* close = m_rt.find("BTN_CloseTutorial");
    if (!close) return;
    tap("BTN_CloseTutorial");
    // Gives up quietly after two seconds of game time, about 60 steps at 1/30 s; a popup still
    // covering a control makes the next tap on it throw.
    for (float t = 0; t < 2 && m_rt.find("BTN_CloseTutorial"); t += m_dt) step();
  }
  // Sweeps the phone over the floor until the game reports the first plane.
  void sweepUntilPlane(sim::Room& room, float timeout) {
    m_rt.log().write("Walk-through: sweep the floor with the phone");
    room.phone().followPath(floorSweep(room));
    // Running out of time is not reported here; the caller's check of the state afterwards turns
    // it into a failure.
    for (float t = 0; t < timeout && m_store.gameState != GameState::PositionAndRotateLevel; t += m_dt) step();
    room.phone().setPose(room.phone().heldPose(room.time()));  // the hand holds still
  }
  void expect(GameState state, const std::string& after) {
    if (m_store.gameState != state)
      throw std::runtime_error("after " + after + " the state is " + gameStateName(m_store.gameState) + ", not " +
                               gameStateName(state));
  }
  GameState state() const { return m_store.gameState; }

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
  SoGameStateManager& m_store;
};

}  // namespace

WalkThroughResult runWalkThrough(const WalkThroughOptions& options) {
  registerAllComponents();
  WalkThroughResult result;
  std::unique_ptr<sim::Room> room;  // outlives the runtime, whose AR update reads it
  engine::Runtime rt(
      engine::RuntimeOptions{.assetsDir = options.assetsDir, .persistentDataDir = options.persistentDataDir});
  installSystems(rt, options.services);
  Player player(rt, options.frameTime);
  try {
    for (const std::filesystem::path& file : options.levelFiles) addLevelFile(rt, file);
    rt.loadScene("MainMenu");
    player.step();
    player.tap("BTN_Play");
    player.expect(GameState::ScanPlane, "\"BTN_Play\"");
    rt.loadScene(kWalkThroughStandInsScene, engine::LoadMode::Additive);
    player.step();
    room = sim::Room::load(options.assetsDir, options.room, 1);
    ar::attachRoom(rt, *room);
    player.sweepUntilPlane(*room, options.planeTimeout);
    player.expect(GameState::PositionAndRotateLevel, "the sweep of the floor");
    player.tapLevel(1);
    player.dismissTutorial();
    player.wait(0.5f);  // the level's placeholder follows the aim point
    player.tap("BTN_Lock");
    player.tap("BTN_ConfirmPosition_InGameUI");
    player.expect(GameState::PutCarInPosition, "the confirmed position");
    player.dismissTutorial();
    player.tap("BTN_CarOnStartZone");  // stands in for the start countdown
    player.expect(GameState::wait, "\"BTN_CarOnStartZone\"");
    player.dismissTutorial();
    player.tap("BTN_Flick");  // stands in for the car leaving the start zone
    player.expect(GameState::round, "\"BTN_Flick\"");
    // The limit runs in game time from this point. If it passes, the state is still `round`, and
    // the failure text below names it.
    const float roundStart = rt.time().time();
    while (player.state() == GameState::round && rt.time().time() - roundStart < options.roundTimeout) player.step();
    player.step();  // the frame after the win
    result.won = player.state() == GameState::GameWin;
    if (result.won) player.readWinPanel();
    if (!result.won) result.failure = "the round ended in " + gameStateName(player.state()) + ", not GameWin";
  } catch (const std::exception& e) {
    // A stage that throws before the round is judged leaves `won` at its default of false.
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
