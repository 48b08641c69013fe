// The level menu of the shipped game scene with thirty levels: locked levels, its pages in
// either screen shape, reopening it during a level, and the win panel's next level.
#include <numeric>
#include <sstream>

#include "app/autoplay/Player.h"
#include "persistence/UnlockManager.h"
#include "ui/ThirtyLevelsFixture.h"

namespace wreckroom::testing {
namespace {

// Plays the level menu of the shipped game scene with thirty levels by tapping its controls, then
// checks the menu, the chosen level and the game state. Progress is saved before the scene loads,
// because the menu draws its locks and picks its opening page from it. A level is then chosen,
// spawned, locked and confirmed in that order, and level 1 also brings tutorials that must be
// dismissed on the way. Expected pages are computed from the menu's own page size, so the tests do
// not depend on how many buttons fit.
constexpr ScreenShape kPortrait{1080, 2340};
constexpr ScreenShape kLandscape{975, 450};

// Both ends are included: numbers(25, 30) gives six values. The clamp to 0 makes a reversed range
// empty; without it a negative count would turn into a huge size.
std::vector<int> numbers(int first, int last) {
  std::vector<int> out(static_cast<std::size_t>(std::max(last - first + 1, 0)));
  std::iota(out.begin(), out.end(), first);
  return out;
}

class ThirtyLevelMenuPages : public ThirtyLevels, public ::testing::WithParamInterface<ScreenShape> {
 protected:
  // The shape is set before the test body opens the menu, so the first layout already uses it.
  ThirtyLevelMenuPages() { setScreen(GetParam()); }
};

TEST_P(ThirtyLevelMenuPages, LockedLevelsShowLockedAndThePagesTurnThroughAllThirty) {
  openLevelMenu(1);
  ASSERT_EQ(menu().listOfLevelSelectionButtons.size(), 30u);
  EXPECT_FALSE(drawnLocked(1));
  for (int n = 2; n <= kThirty; ++n) EXPECT_TRUE(drawnLocked(n)) << "level " << n;

  const int perPage = pages().buttonsPerPage();
  // Division rounded up, so a part-filled last page counts: 12 per page gives (30 + 11) / 12 = 3
  // pages, and 30 per page gives 59 / 30 = 1.
  const int pageCount = (kThirty + perPage - 1) / perPage;
  EXPECT_EQ(pages().pageCount(), pageCount);
  EXPECT_FALSE(shown("BTN_PreviousLevels"));
  for (int page = 0; page < pageCount; ++page) {
    // The last page may be short: with 12 per page, page index 2 expects levels 25 to 30, not 25
    // to 36.
    EXPECT_EQ(shownLevels(), numbers(page * perPage + 1, std::min((page + 1) * perPage, kThirty))) << "page " << page;
    std::ostringstream label;
    label << page + 1 << " / " << pageCount;
    EXPECT_EQ(on<ui::Text>("Txt_LevelPage").text, label.str());
    EXPECT_EQ(shown("BTN_NextLevels"), page + 1 < pageCount);
    // No tap on the last page, so the loop ends there with the button of level 30 on screen for
    // the tap below.
    if (page + 1 < pageCount) tap("BTN_NextLevels");
  }
  if (pageCount > 1) {
    EXPECT_TRUE(shown("BTN_PreviousLevels"));
  }

  tap(button(kThirty));  // on the last page
  EXPECT_TRUE(rt.log().contains("Level 30 is not yet unlocked. You have to play the previous levels to unlock it"));
  EXPECT_TRUE(shown("LevelLockedPopup"));
  // Still 0, the value before any choice: tapping a locked level must not select it.
  EXPECT_EQ(anchor().currentLevelNumber, 0);
}

INSTANTIATE_TEST_SUITE_P(PortraitAndLandscape, ThirtyLevelMenuPages, ::testing::Values(kPortrait, kLandscape),
                         [](const auto& info) { return info.param.width > info.param.height ? "Landscape" : "Portrait"; });

using ThirtyLevelMenu = ThirtyLevels;

TEST_F(ThirtyLevelMenu, OpensAtThePageOfTheNewestPlayableLevelAndKeepsItsButtonsOnScreenWhenTheScreenTurns) {
  setScreen(kLandscape);
  openLevelMenu(25);
  ASSERT_GT(pages().pageCount(), 1) << "thirty levels need pages in a landscape window";
  std::vector<int> page = shownLevels();
  EXPECT_NE(std::find(page.begin(), page.end(), 25), page.end());
  EXPECT_FALSE(drawnLocked(25));
  EXPECT_TRUE(drawnLocked(26));

  setScreen(kPortrait);
  // The new shape reaches the pages only when a frame runs, so step before reading them.
  step();
  // Pages count from 0: with 12 per page, level 25 is on page 24 / 12 = 2, and with 20 per page on
  // page 24 / 20 = 1.
  EXPECT_EQ(pages().page(), (25 - 1) / pages().buttonsPerPage()) << "the page of level 25 in the new shape";
  page = shownLevels();
  EXPECT_NE(std::find(page.begin(), page.end(), 25), page.end());
  tap(button(25));
  EXPECT_EQ(anchor().currentLevelNumber, 25);
  EXPECT_FALSE(shown("LevelMenu"));
}

TEST_F(ThirtyLevelMenu, TheScriptedPlayerTurnsThePagesBothWaysToTheLevelItChooses) {
  setScreen(kLandscape);
  // Everything is unlocked, so the player may choose either end of the list, and the menu opens on
  // the last page, which forces it to turn back for level 1.
  openLevelMenu(kThirty);
  firstPlane();
  ASSERT_EQ(pages().page(), pages().pageCount() - 1) << "open at level 30";
  Player player(rt, kFrame);
  player.tapLevel(1);
  EXPECT_EQ(anchor().currentLevelNumber, 1);

  named("LevelMenu").setActive(true);
  step();
  // Back to the first page, so that reaching level 30 needs forward turns. The bound ends the loop
  // even if the previous button never hides; thirty levels cannot fill more than thirty pages.
  for (int turns = 0; turns < kThirty && shown("BTN_PreviousLevels"); ++turns) tap("BTN_PreviousLevels");
  player.tapLevel(kThirty);
  EXPECT_EQ(anchor().currentLevelNumber, kThirty);
}

TEST_F(ThirtyLevelMenu, ReopenedFromThePlacementPanelAndTheInGameMenuItChoosesAnotherLevel) {
  openLevelMenu(3);
  firstPlane();
  // Level 2 brings no placement tutorial, so the level can be spawned straight away.
  tap(button(2));
  anchor().spawnLevelAt(engine::Vec3::zero(), engine::Quat::identity());
  ASSERT_FALSE(shown("LevelMenu"));

  tap("BTN_Levels");
  EXPECT_TRUE(shown("LevelMenu"));
  EXPECT_TRUE(shown("BTN_CloseLevelMenu"));
  tap(button(1));
  EXPECT_EQ(anchor().currentLevelNumber, 1);
  EXPECT_FALSE(shown("LevelMenu"));
  dismissTutorial();  // level 1 shows how to place it

  tap("BTN_LockPosition");
  tap("BTN_ConfirmPosition_InGameUI");
  ASSERT_EQ(state(), GameState::PutCarInPosition);
  dismissTutorial();
  tap("BTN_GoToInGameMenu_InGameUI");
  tap("BTN_Levels_InGameMenu");
  EXPECT_FALSE(shown("InGameMenu"));
  EXPECT_TRUE(shown("LevelMenu"));
  tap(button(3));
  EXPECT_EQ(anchor().currentLevelNumber, 3);
  EXPECT_EQ(state(), GameState::PositionAndRotateLevel) << "the new level is placed first";
  EXPECT_TRUE(shown("PNL_LockAndStartButtons_IngameUI"));
}

// The two helpers run in sequence: the first needs the menu open with level n unlocked and on the
// page that shows, and leaves the level locked in place, which is where the second starts.
class ThirtyLevelWins : public ThirtyLevels {
 protected:
  // Chooses level `n` in the menu opened over the scan, places and locks it.
  void chooseAndPlace(int n) {
    firstPlane();
    tap(button(n));
    if (n == 1) dismissTutorial();
    anchor().spawnLevelAt(engine::Vec3::zero(), engine::Quat::identity());
    tap("BTN_LockPosition");
  }
  // From the locked level to its win panel, through one push.
  void confirmAndWin() {
    const bool tutorials = anchor().currentLevelNumber == 1;
    tap("BTN_ConfirmPosition_InGameUI");
    if (tutorials) dismissTutorial();  // how to put the car down
    controller().changeGameState(GameState::wait);
    if (tutorials) dismissTutorial();  // how to flick it
    // The states are set directly, so no car has to be simulated; the round comes before the win
    // as in play.
    for (GameState s : {GameState::round, GameState::GameWin}) controller().changeGameState(s);
    step();
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    ASSERT_TRUE(shown("WinPanel"));
  }
};

TEST_F(ThirtyLevelWins, NextLevelAfterAWinPlacesTheNextLevelWithTheProgressSaved) {
  openLevelMenu(1);
  chooseAndPlace(1);
  confirmAndWin();

  tap("BTN_NextLevel_WinPanel");
  EXPECT_EQ(anchor().currentLevelNumber, 2);
  EXPECT_EQ(state(), GameState::PositionAndRotateLevel);
  EXPECT_FALSE(shown("WinPanel"));
  EXPECT_TRUE(shown("BTN_ConfirmPosition_InGameUI")) << "the next level stands where the last one stood, locked";
  // Read back from the file rather than from the running game, so this proves that winning level 1
  // saved level 2 as unlocked.
  const auto saved = persistence::SaveUtility::ReadDecryptDeserialize<persistence::unlockStates>(
      game.data.path() / persistence::kProgressFileName);
  EXPECT_EQ(saved.highestUnlockedLevel, 2);
  EXPECT_FALSE(drawnLocked(2));
  EXPECT_TRUE(drawnLocked(3));
  tap("BTN_ConfirmPosition_InGameUI");
  EXPECT_EQ(state(), GameState::PutCarInPosition);
}

TEST_F(ThirtyLevelWins, TheWinPanelOfTheLastLevelOffersNoNextLevelAndALaterWinOffersItAgain) {
  openLevelMenu(kThirty);
  chooseAndPlace(kThirty);
  confirmAndWin();
  // Level 30 is the end of the list, so there is no level to go on to.
  EXPECT_FALSE(shown("BTN_NextLevel_WinPanel"));
  EXPECT_TRUE(shown("BTN_Retry_WinPanel"));
  EXPECT_TRUE(shown("BTN_MainMenu_WinPanel"));

  // changeLevel counts from 0, so 30 - 2 = 28 selects level 29.
  anchor().changeLevel(kThirty - 2);  // level 29, as its menu button chooses it
  ASSERT_EQ(state(), GameState::PositionAndRotateLevel);
  confirmAndWin();
  // The button was hidden by the win on level 30, so this win has to show it again.
  EXPECT_TRUE(shown("BTN_NextLevel_WinPanel"));
  tap("BTN_NextLevel_WinPanel");
  EXPECT_EQ(anchor().currentLevelNumber, kThirty);
}

}  // namespace
}  // namespace wreckroom::testing
