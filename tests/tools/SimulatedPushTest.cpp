// A whole push in simulated mode, through the shipped scenes in the simulated room: the main
// menu, the plane found, level 1 chosen, locked and confirmed, the virtual car on the start zone,
// the countdown, the sliders of `wait`, the tap, the drive through the zombie, and the level's
// destruction score timer ending the round, as there is no stationary detector without the car
// tracking.
#include <cmath>

#include "CarTaps.h"
#include "gameplay/Target.h"
#include "placement/RoomGameFixture.h"
#include "platform/engine/SceneData.h"
#include "tools/VirtualArCar.h"
#include "ui/LevelSelectionButtons.h"

namespace wreckroom::testing {
namespace {

class SimulatedPush : public RoomGame {
 protected:
  // Level 1 of the catalogue: a play field with its boundary, a start zone at -X, one zombie in
  // the middle, the destruction score and no tries beyond the first push.
  engine::Template level{"SimLevel", engine::SceneData::readFile(WRECKROOM_TOOLS_TEST_DATA "/SimLevel.json")};

  float runUntilTimed(GameState wanted, float seconds) {
    const float from = rt.time().time();
    EXPECT_TRUE(runUntil(wanted, seconds)) << "still in state " << static_cast<int>(state());
    return rt.time().time() - from;
  }
};

TEST_F(SimulatedPush, OnePushThroughTheZombieWinsTheLevelWhenTheScoreTimerRunsOut) {
  store().isReal = false;  // the simulated-car game
  openMainMenu();
  tap("BTN_Play");
  step();
  const double now = rt.time().time();
  sim::PhonePath sweep;
  sweep.then(now, room->cameraPose())
      .then(now + 1.5, sim::lookAt(kPhoneStart, {-0.5f, 0, 0.3f}))
      .then(now + 3.0, sim::lookAt(kPhoneStart, {0.4f, 0, 0.5f}));
  room->phone().followPath(sweep);
  ASSERT_TRUE(runUntil(GameState::PositionAndRotateLevel, 3.0f));
  lookAt({0, 0, 0.4f});
  step();

  anchor().levels.at(0) = {"SimLevel", &level};
  tap(*on<LevelSelectionButtons>("LevelMenu").listOfLevelSelectionButtons.at(0));
  steps(3);  // the placeholder settles where the player aims
  tap("BTN_Lock");
  tap("BTN_ConfirmPosition_InGameUI");
  ASSERT_EQ(state(), GameState::PutCarInPosition);
  EXPECT_FALSE(named("StandInCar").activeInHierarchy()) << "the car tracking is off";

  engine::SceneObject* carObject = rt.findWithTag("Player");
  ASSERT_NE(carObject, nullptr) << "the placer puts the virtual car on the start zone";
  VirtualArCar& car = *carObject->getComponent<VirtualArCar>();
  EXPECT_LT(
      engine::distance(carObject->transform().position(), rt.findWithTag("Startposition")->transform().position()),
      1e-3f);
  EXPECT_FALSE(shown("DistanceSlider"));

  // A second on the start zone arms the round; the sliders show.
  EXPECT_NEAR(runUntilTimed(GameState::wait, 2), 1.0f, 0.1f);
  EXPECT_TRUE(shown("DistanceSlider"));
  EXPECT_TRUE(shown("RoationSlider"));

  // Aim at the zombie and push a little beyond it.
  engine::SceneObject& zombie = named("Zombie");
  const engine::Vec3 start = carObject->transform().position();
  const engine::Vec3 toZombie = zombie.transform().position() - start;
  const float heading = std::atan2(toZombie.x, toZombie.z) * 180 / 3.14159265f;
  on<ui::Slider>("Rotation Slider").setValue(std::fmod(heading / 360 + 1, 1.0f));
  on<ui::Slider>("Distance Slider").setValue(engine::distance(start, zombie.transform().position()) + 15);
  tapWorldPoint(rt, boxMiddle(*carObject), kFrame);
  EXPECT_TRUE(car.startMovement);

  // Off the start zone the round starts; the drive knocks the zombie down.
  EXPECT_LT(runUntilTimed(GameState::round, 1), 0.5f);
  const float roundStarted = rt.time().time();
  for (int i = 0; i < 90 && car.startMovement; ++i) step();
  EXPECT_FALSE(car.startMovement);
  EXPECT_TRUE(zombie.getComponent<Target>()->hasBeenActivated);
  EXPECT_TRUE(car.isInField);
  EXPECT_EQ(on<GameModeDestroy>("SimLevel").CountTargetList(), 0);
  EXPECT_EQ(state(), GameState::round) << "nothing ends the round while the score timer runs";

  // The destruction score's 7 s timer ends the round; no tries are left, so the level is won.
  runUntilTimed(GameState::GameWin, 8);
  EXPECT_NEAR(rt.time().time() - roundStarted, 7.0f, 0.1f);
  EXPECT_TRUE(shown("WinPanel"));
  EXPECT_EQ(on<ui::Text>("Text_LVLCount").text, "1");
  EXPECT_EQ(on<ui::Text>("Text_Pushes").text, "1");
}

}  // namespace
}  // namespace wreckroom::testing
