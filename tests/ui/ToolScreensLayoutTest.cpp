// The level editor, the zombie showcase, the car-effects preview and the environment check laid
// out on portrait and landscape screens, as the game's own screens are (ScreenLayoutTest): their
// controls show and can be tapped, none overlap, nothing runs off the screen, and texts fit.
#include <gtest/gtest.h>

#include <sstream>

#include "support/GameRuntime.h"
#include "support/SceneLookup.h"
#include "ui/ScreenFaults.h"

namespace wreckroom::testing {
namespace {

struct ToolScreen {
  const char* scene;
  std::vector<std::string> controls;  // what the player must be able to tap once it is loaded
};

inline std::ostream& operator<<(std::ostream& out, const ToolScreen& s) { return out << s.scene; }

struct Shape {
  int width, height;
};
inline std::ostream& operator<<(std::ostream& out, Shape s) { return out << s.width << "x" << s.height; }

class ToolScreenLayout : public ::testing::TestWithParam<std::tuple<ToolScreen, Shape>> {
 protected:
  ToolScreenLayout() {
    const auto [width, height] = std::get<1>(GetParam());
    engine::Screen& screen = rt.screen();
    screen.width = width;
    screen.height = height;
    screen.orientation =
        width > height ? engine::ScreenOrientation::LandscapeRight : engine::ScreenOrientation::Portrait;
    rt.loadScene(std::get<0>(GetParam()).scene);
    step();
    step();
  }
  void step() { rt.step(1.0f / 30.0f); }
  void expectLaidOut(const std::string& what, const std::vector<std::string>& needed) {
    step();  // laid out and drawn as the frame ends
    EXPECT_EQ(screenFaults(rt, fonts, needed), std::vector<std::string>{}) << what << " on " << std::get<1>(GetParam());
  }

  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  engine::Runtime& rt = game.rt;
  ui::Fonts fonts{{std::filesystem::path(WRECKROOM_ASSETS_DIR) / "fonts"}};
};

TEST_P(ToolScreenLayout, FitsTheScreen) {
  const ToolScreen& screen = std::get<0>(GetParam());
  expectLaidOut(screen.scene, screen.controls);
}

// The editor's publish panel, over its palette.
class EditorPublishLayout : public ToolScreenLayout {};

TEST_P(EditorPublishLayout, FitsTheScreen) {
  const ui::Button& publish = testsupport::componentOn<ui::Button>(rt, "BTN_Publish");
  rt.input().pressPointer(ui::tapPoint(publish));
  step();
  rt.input().releasePointer();
  step();
  expectLaidOut("the editor's publish panel", {"BTN_SaveLevel", "BTN_ClosePublish"});
}

const std::vector<Shape> kShapes = {{1080, 2340}, {2340, 1080}, {720, 1280}, {1280, 720}, {975, 450}};

std::string shapeName(Shape s) {
  std::ostringstream name;
  name << s;
  return name.str();
}

INSTANTIATE_TEST_SUITE_P(
    PortraitAndLandscape, ToolScreenLayout,
    ::testing::Combine(
        ::testing::Values(ToolScreen{"LevelEditor",
                                     {"BTN_CatBlocks", "BTN_CatDeco", "BTN_CatBomb", "BTN_CatMisc", "wall", "wall_L",
                                      "BTN_Rotate", "BTN_Remove", "BTN_Publish"}},
                          ToolScreen{"ZombieShowcase", {"BTN_Idle", "BTN_Walk", "BTN_Attack", "BTN_Skin"}},
                          ToolScreen{"CarEffectsPreview",
                                     {"DRP_Effects", "BTN_Previous", "BTN_Next", "BTN_Play", "BTN_Stop", "BTN_Follow"}},
                          ToolScreen{"CheckEnvironmentQuality",
                                     {"BTN_SaveFrameRate", "BTN_ResetFrameRate", "BTN_Back"}}),
        ::testing::ValuesIn(kShapes)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).scene) + "_" + shapeName(std::get<1>(info.param));
    });

INSTANTIATE_TEST_SUITE_P(PortraitAndLandscape, EditorPublishLayout,
                         ::testing::Combine(::testing::Values(ToolScreen{"LevelEditor", {}}),
                                            ::testing::ValuesIn(kShapes)),
                         [](const auto& info) { return shapeName(std::get<1>(info.param)); });

}  // namespace
}  // namespace wreckroom::testing
