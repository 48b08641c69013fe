#pragma once
// The shipped scenes with a catalogue of thirty levels (the first level's template thirty
// times), played on a screen of a given shape.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/GameFlowFixture.h"
#include "platform/ui/Ui.h"
#include "ui/LevelMenuPages.h"
#include "ui/LevelSelectionButton.h"
#include "ui/LevelSelectionButtons.h"

namespace wreckroom::testing {

inline constexpr int kThirty = 30;

// A copy of the assets whose game scene lists `count` levels.
inline std::filesystem::path assetsWithLevels(const TempDir& folder, int count) {
  const std::filesystem::path copy = folder / "assets";
  std::filesystem::copy(WRECKROOM_ASSETS_DIR, copy, std::filesystem::copy_options::recursive);
  const std::filesystem::path scene = copy / "scenes" / "Level_1.json";
  std::stringstream text;
  text << std::ifstream(scene).rdbuf();
  std::string levels = "\"levels\": [";
  for (int i = 0; i < count; ++i) levels += std::string(i ? ", " : "") + "\"Level01\"";
  std::ofstream(scene) << std::regex_replace(text.str(), std::regex(R"("levels": \[[^\]]*)"), levels,
                                             std::regex_constants::format_first_only);
  return copy;
}

struct ScreenShape {
  int width, height;
};
inline std::ostream& operator<<(std::ostream& out, ScreenShape s) { return out << s.width << "x" << s.height; }

// Made before the runtime that reads them and gone after it.
struct ThirtyLevelAssets {
  TempDir folder;
  std::filesystem::path assets = assetsWithLevels(folder, kThirty);
};

class ThirtyLevels : public ThirtyLevelAssets, public GameFlow {
 protected:
  ThirtyLevels() : GameFlow(assets) {}

  void setScreen(ScreenShape shape) {
    engine::Screen& screen = rt.screen();
    screen.width = shape.width;
    screen.height = shape.height;
    screen.orientation =
        shape.width > shape.height ? engine::ScreenOrientation::LandscapeRight : engine::ScreenOrientation::Portrait;
  }
  // The game scene as the play button loads it, its level menu open over the scan.
  void openLevelMenu(int highestUnlockedLevel) {
    saveProgress(highestUnlockedLevel);
    openMainMenu();
    controller().changeGameState(GameState::ScanPlane);
    steps(2);
  }

  void dismissTutorial() {
    tap("BTN_CloseTutorial");
    steps(15);  // the hide animation
    EXPECT_FALSE(shown("TutorialPopupScreen"));
  }

  LevelSelectionButtons& menu() { return on<LevelSelectionButtons>("LevelMenu"); }
  LevelMenuPages& pages() { return on<LevelMenuPages>("LevelMenu"); }
  MakeAppearOnPlane& anchor() { return on<MakeAppearOnPlane>("AR Session Origin"); }
  ui::Button& button(int n) { return *menu().listOfLevelSelectionButtons.at(static_cast<std::size_t>(n - 1)); }
  bool buttonShown(int n) { return button(n).object().activeInHierarchy(); }
  bool drawnLocked(int n) {
    auto& visuals = *button(n).object().getComponent<LevelSelectionButton>();
    return visuals.buttonImage->color == visuals.lockedButtonColor.toColor() && visuals.lockIcon->activeSelf();
  }
  // The numbers of the level buttons on the page that shows.
  std::vector<int> shownLevels() {
    std::vector<int> out;
    for (int n = 1; n <= static_cast<int>(menu().listOfLevelSelectionButtons.size()); ++n)
      if (buttonShown(n)) out.push_back(n);
    return out;
  }
};

}  // namespace wreckroom::testing
