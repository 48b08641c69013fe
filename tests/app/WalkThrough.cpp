#include "WalkThrough.h"

#include <ostream>
#include <stdexcept>

#include "app/AllComponents.h"
#include "app/autoplay/Player.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/Target.h"
#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/sim/Room.h"
#include "tracking/StationaryState.h"

namespace wreckroom {

namespace {

// The flicked car as a scripted car would run: the car collider leaves the start zone and runs at
// `speed` to each zombie of the level in turn until it has hit them all (or `timeout` is over),
// then stands still. The stand-in detector reports it moving meanwhile.
void pushThroughTheZombies(engine::Runtime& rt, Player& player, float speed, float frameTime, float timeout) {
  rt.log().write("Walk-through: the car runs through the zombies");
  engine::SceneObject* standIn = rt.find("StandInCar");
  auto* detector = standIn ? standIn->getComponent<StationaryState>() : nullptr;
  engine::SceneObject* zone = rt.findWithTag("Startposition");
  auto* win = rt.findObjectOfType<GameModeDestroy>();
  if (!detector || !zone || !win) throw std::runtime_error("no stand-in car, start zone or level to push through");
  detector->IsCarStopped = false;
  engine::SceneObject& car =
      rt.instantiate(rt.templateNamed("ToyCarCollider"), zone->transform().position(), engine::Quat::identity());
  auto& body = *car.getComponent<physics::Rigidbody>();
  const float end = rt.time().time() + timeout;
  for (const engine::Ref<Target>& zombie : std::vector<engine::Ref<Target>>(win->TargetList))
    while (zombie && !zombie->hasBeenActivated && rt.time().time() < end) {
      engine::Vec3 to = zombie->transform().position();
      to.y = car.transform().position().y;
      body.movePosition(engine::moveTowards(car.transform().position(), to, speed * frameTime));
      player.step();
    }
  detector->IsCarStopped = true;
}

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
    pushThroughTheZombies(rt, player, 150, options.frameTime, options.roundTimeout);  // centimetres a second
    player.waitUntil([&] { return player.state() != GameState::round; }, options.roundTimeout);
    player.step();  // the frame after the win
    result.won = player.state() == GameState::GameWin;
    if (result.won) {
      const WinPanel panel = player.readWinPanel();
      rt.log().write("Walk-through: the win panel shows level " + panel.level + ", pushes " + panel.pushes +
                     ", score " + panel.score + ", " + std::to_string(panel.stars) + " star(s)");
    } else {
      result.failure = "the round ended in " + gameStateName(player.state()) + ", not GameWin";
    }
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
