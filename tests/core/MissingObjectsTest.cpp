// A game scene that lacks what the controller looks up: nothing crashes, the log names what is
// missing, and the flow still reaches the win.
#include "GameFlowFixture.h"

namespace wreckroom::testing {
namespace {

// A copy of the shipped assets whose game scene holds only a stationary detector.
class BareAssets {
 public:
  BareAssets() {
    std::filesystem::copy(WRECKROOM_ASSETS_DIR, dir.path(), std::filesystem::copy_options::recursive);
    dir.write("scenes/Level_1.json", R"({"objects": [{"name": "Car", "components": [{"type": "StationaryState"}]}]})");
  }
  TempDir dir;
};

class MissingObjects : public BareAssets, public GameFlow {
 protected:
  MissingObjects() : GameFlow(BareAssets::dir.path()) {}
};

TEST_F(MissingObjects, TheFlowGoesOnAndTheLogSaysWhatIsMissing) {
  openGameScene();
  for (const char* line : {R"(UIManger: missing scene object "WinPanel" (winMenu))",
                           R"(UIManger: missing scene object "BTN_ConfirmPosition_InGameUI" (confirmPositionButton))",
                           R"(UIManger: missing scene object "Text_Score" (yourScoreTxt))",
                           R"(UIManger: missing scene object "AR Session Origin" (virtualCarPlace))",
                           R"(UIManger: missing UnlockManager in the scene (unlockManager))",
                           R"(UIManger: missing MakeAppearOnPlane in the scene (makeAppearOnPlane))"})
    EXPECT_EQ(rt.log().count(line), 1u) << line;

  for (GameState s : {GameState::PositionAndRotateLevel, GameState::PutCarInPosition, GameState::wait}) {
    controller().changeGameState(s);
    step();
  }
  EXPECT_TRUE(rt.log().contains(R"(UIManger: missing scene object "Countdown" (uiCountDown))"));
  EXPECT_TRUE(rt.log().contains(R"(UIManger: missing object tagged "Level" (gameModeDestroy))"));

  // Without a win condition the round cannot end; it goes on.
  controller().changeGameState(GameState::round);
  steps(30);
  EXPECT_EQ(state(), GameState::round);
  EXPECT_TRUE(rt.log().contains("UIManger: the round cannot end without a win condition; it goes on"));

  // A level arriving later is taken at the next round end.
  engine::SceneObject& level = rt.createObject("Level");
  level.setTag("Level");
  level.addComponent<GameModeDestroy>();
  steps(30);
  EXPECT_EQ(state(), GameState::GameWin);
  EXPECT_TRUE(rt.log().contains("State: GameWin"));
}

TEST_F(MissingObjects, SimulatedModeWithoutAStartZoneSpawnsNoCar) {
  openGameScene();
  store().isReal = false;
  controller().changeGameState(GameState::PutCarInPosition);
  EXPECT_TRUE(rt.log().contains(R"(UIManger: missing object tagged "Startposition" (simulated car))"));
  EXPECT_EQ(rt.findWithTag("Player"), nullptr);
}

}  // namespace
}  // namespace wreckroom::testing
