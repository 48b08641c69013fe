// Simulated mode through the shipped scenes in the simulated room: the main menu, the plane
// found, level 1 chosen, locked and confirmed, the virtual car on the start zone, the countdown,
// the sliders of `wait`, the tap and the drive. Without the car tracking there is no stationary
// detector, so the level's destruction score timer ends each round.
#include <cmath>

#include "CarTaps.h"
#include "gameplay/Target.h"
#include "placement/RoomGameFixture.h"
#include "platform/engine/SceneData.h"
#include "support/SceneLookup.h"
#include "tools/VirtualArCar.h"
#include "ui/LevelSelectionButtons.h"

namespace wreckroom::testing {
namespace {

// Level 1 of the catalogue here: a play field with its boundary, a start zone at -X, one zombie
// in the middle and a fence behind it, the destruction score, and the tries the level grants.
engine::Json simLevel(int maxTrys) {
  engine::Json level = engine::SceneData::readFile(WRECKROOM_TOOLS_TEST_DATA "/SimLevel.json");
  for (auto& c : level["components"])
    if (c["type"] == "Level") c["maxTrys"] = maxTrys;
  return level;
}

class SimulatedPush : public RoomGame {
 protected:
  float runUntilTimed(GameState wanted, float seconds) {
    const float from = rt.time().time();
    EXPECT_TRUE(runUntil(wanted, seconds)) << "still in state " << static_cast<int>(state());
    return rt.time().time() - from;
  }
  engine::SceneObject& carObject() { return *rt.findWithTag("Player"); }
  VirtualArCar& car() { return *carObject().getComponent<VirtualArCar>(); }
  engine::Vec3 startZone() { return rt.findWithTag("Startposition")->transform().position(); }

  // From the main menu in simulated mode to the level confirmed where the phone aims.
  void playLevel(const engine::Template& level) {
    store().isReal = false;
    openMainMenu();
    tap("BTN_Play");
    step();
    ASSERT_TRUE(sweepTheFloor());
    lookAt({0, 0, 0.4f});
    step();
    anchor().levels.at(0) = {level.name(), &level};
    tap(*on<LevelSelectionButtons>("LevelMenu").listOfLevelSelectionButtons.at(0));
    steps(3);  // the placeholder settles where the player aims
    tap("BTN_Lock");
    tap("BTN_ConfirmPosition_InGameUI");
    ASSERT_EQ(state(), GameState::PutCarInPosition);
  }
  // The car's second on the start zone, then the sliders set to drive `beyond` past `target`.
  void pushTowards(engine::Vec3 target, float beyond) {
    ASSERT_NE(rt.findWithTag("Player"), nullptr) << "the placer puts the virtual car on the start zone";
    EXPECT_LT(engine::distance(carObject().transform().position(), startZone()), 1e-3f);
    EXPECT_FALSE(shown("DistanceSlider"));
    EXPECT_NEAR(runUntilTimed(GameState::wait, 2), 1.0f, 0.1f);
    EXPECT_TRUE(shown("DistanceSlider"));
    EXPECT_TRUE(shown("RoationSlider"));
    const engine::Vec3 start = carObject().transform().position();
    const engine::Vec3 to = target - start;
    const float heading = std::atan2(to.x, to.z) * 180 / 3.14159265f;
    on<ui::Slider>("Rotation Slider").setValue(std::fmod(heading / 360 + 1, 1.0f));
    on<ui::Slider>("Distance Slider").setValue(engine::distance(start, target) + beyond);
    tapWorldPoint(rt, boxMiddle(carObject()), kFrame);
    EXPECT_TRUE(car().startMovement);
    // Off the start zone the round starts.
    EXPECT_LT(runUntilTimed(GameState::round, 1), 0.5f);
  }
  // Frames until the drive is over and its last move made; the round goes on.
  void driveToTheEnd() {
    for (int i = 0; i < 90 && car().startMovement; ++i) step();
    EXPECT_FALSE(car().startMovement);
    steps(2);
    EXPECT_TRUE(car().isInField);
    EXPECT_EQ(state(), GameState::round) << "nothing but the score timer ends the round";
  }
};

TEST_F(SimulatedPush, OnePushThroughTheZombieWinsTheLevelWhenTheScoreTimerRunsOut) {
  const engine::Template level{"SimLevel", simLevel(0)};  // no tries beyond the first push
  playLevel(level);
  EXPECT_FALSE(named("ObjectDetector").activeInHierarchy()) << "the car tracking is off";
  engine::SceneObject& zombie = named("Zombie");
  pushTowards(zombie.transform().position(), 15);
  const float roundStarted = rt.time().time();
  driveToTheEnd();
  EXPECT_TRUE(zombie.getComponent<Target>()->hasBeenActivated);
  auto& win = on<GameModeDestroy>("SimLevel");
  EXPECT_EQ(win.CountTargetList(), 0);
  EXPECT_EQ(testsupport::findNamed(rt, "Fence"), nullptr) << "the fence behind the zombie is broken";

  runUntilTimed(GameState::GameWin, 8);
  EXPECT_NEAR(rt.time().time() - roundStarted, 7.0f, 0.1f);
  EXPECT_TRUE(shown("WinPanel"));
  EXPECT_EQ(on<ui::Text>("Text_LVLCount").text, "1");
  EXPECT_EQ(on<ui::Text>("Text_Pushes").text, "1");
  EXPECT_EQ(win.starRating, 0) << "every obstacle hit";
  EXPECT_FALSE(shown("RatingStar_01"));
}

TEST_F(SimulatedPush, WithTriesLeftTheTimerSendsThePlayerBackAndTheNextPushStartsWhereTheCarStopped) {
  const engine::Template level{"SimLevel", simLevel(2)};
  playLevel(level);
  engine::SceneObject& zombie = named("Zombie");
  // A push that misses the zombie, to a spot inside the field beside it.
  const engine::Vec3 aside =
      zombie.transform().position() + anchor().spawnedObject->transform().rotation() * engine::Vec3{0, 0, 20};
  pushTowards(aside, 0);
  driveToTheEnd();
  EXPECT_FALSE(zombie.getComponent<Target>()->hasBeenActivated);
  const engine::Vec3 rest = carObject().transform().position();

  runUntilTimed(GameState::PositionAndRotateLevel, 8);
  EXPECT_LT(engine::distance(startZone(), rest), 1e-3f) << "the new start zone where the car stopped";
  EXPECT_EQ(rt.findAllWithTag("Startposition").size(), 1u) << "the old one is off";

  tap("BTN_ConfirmPosition_InGameUI");
  ASSERT_EQ(state(), GameState::PutCarInPosition);
  pushTowards(zombie.transform().position(), 15);
  driveToTheEnd();
  EXPECT_TRUE(zombie.getComponent<Target>()->hasBeenActivated);
  EXPECT_EQ(controller().numberOfPushes, 2);
}

}  // namespace
}  // namespace wreckroom::testing
