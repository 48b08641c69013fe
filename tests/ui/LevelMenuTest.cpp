// The level menu of the shipped game scene against the progress a save file holds.
#include "core/GameFlowFixture.h"
#include "platform/media/Audio.h"
#include "ui/LevelSelectionButton.h"
#include "ui/LevelSelectionButtons.h"

namespace wreckroom::testing {
namespace {

// Drives the level menu of the loaded game scene through its buttons and checks the outcome in the
// buttons' look, the log, the recorded sounds and the chosen level number. Each test starts with
// open(), which stores the progress and enters the scene, and the accessors then look the menu and
// its buttons up anew on every call, so the fixture keeps no pointers into a scene.
class ShippedLevelMenu : public GameFlow {
 protected:
  void open(int highestUnlockedLevel) {
    saveProgress(highestUnlockedLevel);
    openMainMenu();
    controller().changeGameState(GameState::ScanPlane);
    steps(2);
  }
  LevelSelectionButtons& menu() { return on<LevelSelectionButtons>("LevelMenu"); }
  // Levels count from 1 and the list from 0, so button(3) is element 2. at() makes a number
  // outside the list fail loudly, 0 included, because -1 becomes a huge index.
  ui::Button& button(int n) { return *menu().listOfLevelSelectionButtons.at(static_cast<std::size_t>(n - 1)); }
  // The answer comes from the button's colour alone; a lock icon that disagrees fails the test but
  // does not change the answer.
  bool drawnUnlocked(int n) {
    auto& visuals = *button(n).object().getComponent<LevelSelectionButton>();
    const bool unlockedColour = visuals.buttonImage->color == visuals.unlockedButtonColor.toColor();
    EXPECT_EQ(unlockedColour, !visuals.lockIcon->activeSelf()) << "the lock icon shows exactly when locked";
    return unlockedColour;
  }
  // One entry per recorded play of the clip, holding its source, so comparing the list checks both
  // how often it clicked and who clicked.
  std::vector<std::string> clicks() {
    std::vector<std::string> out;
    for (const auto& s : rt.system<media::Audio>().recorder()->sounds())
      if (s.clip == "Click") out.push_back(s.source);
    return out;
  }
};

TEST_F(ShippedLevelMenu, ButtonsFollowTheSavedProgressAndALockedOneWarnsAndShowsThePopup) {
  open(2);
  // One button per level of the catalogue.
  ASSERT_EQ(menu().listOfLevelSelectionButtons.size(), on<MakeAppearOnPlane>("AR Session Origin").levels.size());
  EXPECT_TRUE(drawnUnlocked(1));
  EXPECT_TRUE(drawnUnlocked(2));
  EXPECT_FALSE(drawnUnlocked(3));
  EXPECT_EQ(button(3).object().getComponent<LevelSelectionButton>()->textObject->getComponent<ui::Text>()->text, "3");
  EXPECT_FALSE(shown("BTN_CloseLevelMenu")) << "no level to go back to yet";

  tap(button(3));
  EXPECT_TRUE(rt.log().contains("Level 3 is not yet unlocked. You have to play the previous levels to unlock it"));
  EXPECT_TRUE(shown("LevelLockedPopup"));
  EXPECT_TRUE(shown("LevelMenu"));
  // Still 0 because no level has been chosen since the scene opened.
  EXPECT_EQ(on<MakeAppearOnPlane>("AR Session Origin").currentLevelNumber, 0);
  EXPECT_EQ(clicks(), std::vector<std::string>{}) << "a locked level plays no click";
  tap("BTN_LockedOk");
  EXPECT_FALSE(shown("LevelLockedPopup"));
}

TEST_F(ShippedLevelMenu, AnUnlockedButtonChoosesClicksAndClosesTheMenuWhichThenOffersToCloseIt) {
  open(2);
  tap(button(2));
  EXPECT_EQ(on<MakeAppearOnPlane>("AR Session Origin").currentLevelNumber, 2);
  EXPECT_EQ(clicks(), std::vector<std::string>{"ButtonSounds"});
  EXPECT_FALSE(shown("LevelMenu"));

  on<MakeAppearOnPlane>("AR Session Origin").spawnLevelAt(engine::Vec3::zero(), engine::Quat::identity());
  tap("BTN_Levels");  // the placement panel's button opens the menu again
  EXPECT_TRUE(shown("LevelMenu"));
  EXPECT_TRUE(shown("BTN_CloseLevelMenu"));
  tap("BTN_CloseLevelMenu");
  EXPECT_FALSE(shown("LevelMenu"));
}

TEST_F(ShippedLevelMenu, WinningTheHighestPlayableLevelRedrawsTheNextButton) {
  open(2);
  tap(button(2));
  on<MakeAppearOnPlane>("AR Session Origin").spawnLevelAt(engine::Vec3::zero(), engine::Quat::identity());
  on<levelPlacingUI>("PlacementControls").lockLevelPositioning();
  // The states are walked by hand in playing order, so the win is reached without a round being
  // played.
  for (GameState s : {GameState::PutCarInPosition, GameState::wait, GameState::round, GameState::GameWin})
    controller().changeGameState(s);
  EXPECT_EQ(on<persistence::UnlockManager>("UnlockManager").highestUnlockedLevel, 3);
  EXPECT_TRUE(drawnUnlocked(3));
  // Clicked directly instead of tapped, since choosing level 2 closed the menu.
  button(3).invokeClick();
  EXPECT_FALSE(rt.log().contains("Level 3 is not yet unlocked"));
  EXPECT_EQ(on<MakeAppearOnPlane>("AR Session Origin").currentLevelNumber, 3);
}

}  // namespace
}  // namespace wreckroom::testing
