// Winning a level: the win panel's texts and stars, the level progress, the level menu and the
// analytics report.
#include <set>

#include "GameFlowFixture.h"
#include "gameplay/GameModeDestroy.h"
#include "persistence/UnlockManager.h"
#include "placement/MakeAppearOnPlane.h"
#include "platform/services/Analytics.h"
#include "ui/LevelSelectionButtons.h"

namespace wreckroom::testing {
namespace {

// Every test starts inside a round of the game scene: SetUp goes through the states a player
// would, since the win is only ever reached from a round here. The tests then call win() and read
// the panel, the saved progress, the menu buttons and the recorded events.
class Win : public GameFlow {
 protected:
  void SetUp() override {
    openGameScene();
    // A catalogue of three levels, so that the level menu has buttons to redraw.
    auto& anchor = on<MakeAppearOnPlane>("AR Session Origin");
    anchor.levels.resize(3, anchor.levels.front());
    step();  // the level menu's first frame builds its buttons
    controller().changeGameState(GameState::PutCarInPosition);
    controller().changeGameState(GameState::wait);
    controller().changeGameState(GameState::round);
  }
  // The level number and the score are set before the state changes. The tests check right after
  // this call without stepping a frame, so what they see comes from the state change itself.
  void win(int level, float destruction) {
    on<MakeAppearOnPlane>("AR Session Origin").currentLevelNumber = level;
    score().RuntimeValue = destruction;
    controller().changeGameState(GameState::GameWin);
  }
  GameModeDestroy& winCondition() { return *rt.findWithTag("Level")->getComponent<GameModeDestroy>(); }
  persistence::UnlockManager& progress() { return on<persistence::UnlockManager>("UnlockManager"); }
  const std::vector<services::RecordedEvent>& analytics() { return rt.system<services::AnalyticsClient>().events(); }
  // Level numbers start at 1 and the list at 0, so level 2 is read from index 1; at() throws if
  // the menu has built too few buttons.
  engine::Color buttonColour(int number) {
    auto& menu = on<LevelSelectionButtons>("LevelMenu");
    return menu.listOfLevelSelectionButtons.at(static_cast<std::size_t>(number - 1))
        ->object()
        .getComponent<ui::Image>()
        ->color;
  }
  // Collects only the stars that are showing, so an empty set means no star. Comparing whole sets
  // also catches a star too many.
  std::set<std::string> stars() {
    std::set<std::string> out;
    for (const char* s : {"RatingStar_01", "RatingStar_02", "RatingStar_03"})
      if (shown(s)) out.insert(s);
    return out;
  }
};

TEST_F(Win, FillsThePanelRaisesTheProgressRedrawsTheNextButtonAndReports) {
  ASSERT_EQ(progress().highestUnlockedLevel, 1);
  const engine::Color locked{210 / 255.0f, 210 / 255.0f, 210 / 255.0f, 210 / 255.0f};
  ASSERT_EQ(buttonColour(2), locked);

  win(1, 87.9f);
  EXPECT_TRUE(shown("WinPanel"));
  EXPECT_EQ(on<ui::Text>("Text_Score").text, "87.9");
  EXPECT_EQ(on<ui::Text>("Text_LVLCount").text, "1");
  EXPECT_EQ(on<ui::Text>("Text_Pushes").text, "1");
  // Level 1 was the highest unlocked, so winning it opens level 2 and no more: button 2 changes
  // colour while button 3 keeps the locked one.
  EXPECT_EQ(progress().highestUnlockedLevel, 2);
  EXPECT_TRUE(std::filesystem::exists(progress().saveFile));
  EXPECT_EQ(buttonColour(2), (engine::Color{0, 1, 164 / 255.0f, 1}));
  EXPECT_EQ(buttonColour(3), locked);
  ASSERT_EQ(analytics().size(), 1u);
  EXPECT_EQ(analytics()[0], (services::RecordedEvent{"levelFinished", {{"levelIndex", 1}, {"levelScore", 87}}}));
  // Rewired as well: the next level's button now chooses its level instead of warning.
  named("LevelMenu").setActive(true);
  on<LevelSelectionButtons>("LevelMenu").listOfLevelSelectionButtons.at(1)->invokeClick();
  EXPECT_FALSE(rt.log().contains("Level 2 is not yet unlocked"));
  EXPECT_FALSE(named("LevelMenu").activeSelf());
  EXPECT_EQ(on<MakeAppearOnPlane>("AR Session Origin").currentLevelNumber, 2);
}

TEST_F(Win, ALevelBelowTheHighestPlayableLeavesTheProgressAndTheSaveFileAlone) {
  progress().highestUnlockedLevel = 5;
  auto bytes = [&] {
    // A missing file reads as an empty string, so the later comparison also fails if the win
    // writes a save file where there was none.
    std::ifstream in(progress().saveFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();

  // Level 3 lies below the highest level, 5, so the progress stays, yet the win is still reported.
  win(3, 10);
  EXPECT_EQ(progress().highestUnlockedLevel, 5);
  EXPECT_EQ(bytes(), before);
  ASSERT_EQ(analytics().size(), 1u);
  EXPECT_EQ(analytics()[0].parameters.front(), (std::pair<std::string, services::EventValue>{"levelIndex", 3}));
}

struct ScoreCase {
  float score;
  const char* text;
  int reported;
};

class WinScore : public Win, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(WinScore, ShowsTheScoreInGeneralFormatAndReportsItTruncated) {
  win(4, GetParam().score);
  EXPECT_EQ(on<ui::Text>("Text_Score").text, GetParam().text);
  ASSERT_EQ(analytics().size(), 1u);
  EXPECT_EQ(analytics()[0].parameters.back(),
            (std::pair<std::string, services::EventValue>{"levelScore", GetParam().reported}));
}

// The panel keeps seven significant digits, so 12345678 shows as 1.234568E+07 while the report
// carries all eight. Truncation goes towards zero: -12.5 reports -12 and 0.75 reports 0. 3e9 does
// not fit an int and is reported as the largest one, 2147483647.
INSTANTIATE_TEST_SUITE_P(Flow, WinScore,
                         ::testing::Values(ScoreCase{87.9f, "87.9", 87}, ScoreCase{-12.5f, "-12.5", -12},
                                           ScoreCase{0.75f, "0.75", 0},
                                           ScoreCase{12345678.0f, "1.234568E+07", 12345678},
                                           ScoreCase{3e9f, "3E+09", 2147483647}));

struct StarCase {
  int obstacles, notHit;
  std::set<std::string> stars;
};

class WinStars : public Win, public ::testing::WithParamInterface<StarCase> {};

TEST_P(WinStars, ShowsTheStarsOfTheRating) {
  // Both counts are overwritten before the win, so the rating depends on the case's numbers and
  // not on the obstacles in the level.
  winCondition().initialNumberOFObstacles = GetParam().obstacles;
  winCondition().currentNumberOfObstacles = GetParam().notHit;
  win(1, 0);
  EXPECT_EQ(stars(), GetParam().stars);
}

// Of ten obstacles, five not hit still earn two stars and four earn one, which pins the step
// between them at half; none left gives no star.
INSTANTIATE_TEST_SUITE_P(Flow, WinStars,
                         ::testing::Values(StarCase{10, 10, {"RatingStar_01", "RatingStar_02", "RatingStar_03"}},
                                           StarCase{10, 5, {"RatingStar_01", "RatingStar_02"}},
                                           StarCase{10, 4, {"RatingStar_01"}}, StarCase{10, 0, {}}));

}  // namespace
}  // namespace wreckroom::testing
