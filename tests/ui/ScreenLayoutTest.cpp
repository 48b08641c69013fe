// Every screen of the shipped game laid out on portrait and landscape screens: the controls a
// player needs show and can be tapped, no two tappable controls overlap, nothing runs off the
// screen, and every text fits its rectangle at a readable size.
#include <sstream>

#include "ui/ScreenFaults.h"
#include "ui/ThirtyLevelsFixture.h"

namespace wreckroom::testing {
namespace {

class ScreenLayout : public ThirtyLevels, public ::testing::WithParamInterface<ScreenShape> {
 protected:
  ScreenLayout() { setScreen(GetParam()); }

  void expectLaidOut(const std::string& what, const std::vector<std::string>& needed) {
    step();  // laid out and drawn as the frame ends
    EXPECT_EQ(screenFaults(rt, fonts, needed), std::vector<std::string>{}) << what << " on " << GetParam();
  }
  std::vector<std::string> shownLevelButtons() {
    std::vector<std::string> names;
    for (int n : shownLevels()) names.push_back(button(n).object().name());
    return names;
  }

  ui::Fonts fonts{{std::filesystem::path(WRECKROOM_ASSETS_DIR) / "fonts"}};
};

TEST_P(ScreenLayout, EveryScreenOfALevelPlayedThroughFitsTheScreen) {
  openMainMenu();
  expectLaidOut("the main menu", {"BTN_Play", "BTN_CheckEnvironment", "BTN_Feedback"});

  openLevelMenu(1);
  std::vector<std::string> menuControls = shownLevelButtons();
  if (pages().pageCount() > 1) menuControls.push_back("BTN_NextLevels");
  expectLaidOut("the level menu", menuControls);
  tap(button(2));
  expectLaidOut("the locked-level popup", {"BTN_LockedOk"});
  tap("BTN_LockedOk");

  firstPlane();
  tap(button(1));
  expectLaidOut("the place-the-level tutorial", {"BTN_CloseTutorial"});
  dismissTutorial();
  anchor().spawnLevelAt(engine::Vec3::zero(), engine::Quat::identity());
  expectLaidOut("the placement panel", {"BTN_Levels", "BTN_LockPosition", "BTN_GoToInGameMenu_InGameUI"});
  tap("BTN_LockPosition");
  expectLaidOut("the locked level", {"BTN_Levels", "BTN_LockPosition", "BTN_ConfirmPosition_InGameUI"});

  tap("BTN_GoToInGameMenu_InGameUI");
  expectLaidOut("the in-game menu",
                {"BTN_Resume_InGameMenu", "BTN_Levels_InGameMenu", "BTN_Retry_InGameMenu", "BTN_ShowPlanes_InGameMenu",
                 "BTN_HidePlanes_InGameMenu", "BTN_Depth_InGameMenu", "BTN_MainMenu_InGameMenu"});
  tap("BTN_Resume_InGameMenu");

  store().isReal = false;  // the sliders of the simulated car too
  tap("BTN_ConfirmPosition_InGameUI");
  expectLaidOut("the place-the-car tutorial", {"BTN_CloseTutorial"});
  dismissTutorial();
  expectLaidOut("putting the car on the start zone", {"BTN_RepositionLevel_InGameUI", "BTN_GoToInGameMenu_InGameUI"});
  controller().changeGameState(GameState::wait);
  expectLaidOut("the flick tutorial", {"BTN_CloseTutorial"});
  dismissTutorial();
  expectLaidOut("the flick", {"Distance Slider", "Rotation Slider", "BTN_GoToInGameMenu_InGameUI"});

  controller().changeGameState(GameState::round);
  controller().changeGameState(GameState::GameWin);
  expectLaidOut("the win panel", {"BTN_NextLevel_WinPanel", "BTN_Retry_WinPanel", "BTN_MainMenu_WinPanel"});
}

// The phone's own screen both ways, a desktop window both ways, and the small landscape window.
INSTANTIATE_TEST_SUITE_P(PortraitAndLandscape, ScreenLayout,
                         ::testing::Values(ScreenShape{1080, 2340}, ScreenShape{720, 1280}, ScreenShape{2340, 1080},
                                           ScreenShape{1280, 720}, ScreenShape{975, 450}),
                         [](const auto& info) {
                           std::ostringstream name;
                           name << info.param;
                           return name.str();
                         });

}  // namespace
}  // namespace wreckroom::testing
