// A level built in the editor, saved, given to the game as a level file and won in simulated
// mode: chosen in the level menu, placed, the virtual car pushed through its zombie, and the
// destruction score's timer ending the round.
#include <cmath>

#include "EditorFixture.h"
#include "editor/LevelExport.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/Target.h"
#include "tools/CarTaps.h"
#include "tools/VirtualArCar.h"
#include "ui/LevelSelectionButtons.h"

namespace wreckroom::testing {
namespace {

TEST_F(EditorInRoom, AnExportedLevelIsWonInSimulatedMode) {
  placeArea();
  palette().switchCategory(4);
  put("playfield", {0, 0, 0});
  put("startzone", {-30, 0, 0});
  placing().BuildObject(rt.templateNamed("TestZombie"));
  touch({5, 0, 0});
  levelSave().save();
  addLevelFile(rt, levelSave().levelFile());

  store().isReal = false;
  openMainMenu();
  tap("BTN_Play");
  step();
  anchor().ResetARSessionOrigin();  // the floor found in the editor is found again
  step();
  ASSERT_TRUE(sweepTheFloor());
  lookAt({0, 0, 0.4f});
  step();
  auto& menu = on<LevelSelectionButtons>("LevelMenu");
  tap(*menu.listOfLevelSelectionButtons.back());
  ASSERT_EQ(anchor().spawnedObject->name(), "EditorLevel");
  steps(3);
  tap("BTN_Lock");
  tap("BTN_ConfirmPosition_InGameUI");
  ASSERT_TRUE(runUntil(GameState::wait, 2)) << "the virtual car rests on the level's start zone";

  // Both sliders aimed through the zombie and 15 cm beyond it, then the tap on the car.
  engine::SceneObject& car = *rt.findWithTag("Player");
  engine::SceneObject& zombie = named("TestZombie_3");
  const engine::Vec3 to = zombie.transform().position() - car.transform().position();
  const float heading = std::atan2(to.x, to.z) * engine::kRadToDeg;
  on<ui::Slider>("Rotation Slider").setValue(std::fmod(heading / 360 + 1, 1.0f));
  on<ui::Slider>("Distance Slider").setValue(std::sqrt(to.x * to.x + to.z * to.z) + 15);
  tapWorldPoint(rt, boxMiddle(car), kFrame);
  ASSERT_TRUE(runUntil(GameState::round, 1));

  for (int i = 0; i < 90 && car.getComponent<VirtualArCar>()->startMovement; ++i) step();
  EXPECT_TRUE(zombie.getComponent<Target>()->hasBeenActivated);
  EXPECT_EQ(on<GameModeDestroy>("EditorLevel").CountTargetList(), 0);
  ASSERT_TRUE(runUntil(GameState::GameWin, 9)) << "the score timer ends the level's one push with the win";
  EXPECT_TRUE(shown("WinPanel"));
  EXPECT_EQ(on<ui::Text>("Text_LVLCount").text, std::to_string(menu.listOfLevelSelectionButtons.size()));
}

}  // namespace
}  // namespace wreckroom::testing
