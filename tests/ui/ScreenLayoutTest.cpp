// Every screen of the shipped game laid out on portrait and landscape screens: the controls a
// player needs show and can be tapped, no two tappable controls overlap, nothing runs off the
// screen, and every text fits its rectangle at a readable size.
#include <algorithm>
#include <sstream>

#include "platform/ui/Fonts.h"
#include "ui/ThirtyLevelsFixture.h"

namespace wreckroom::testing {
namespace {

// Smallest text a player reads on a phone held at arm's length, in screen pixels.
constexpr float kReadablePixels = 12;

bool inside(ui::Rect outer, ui::Rect r) {
  constexpr float slack = 0.5f;
  return r.x >= outer.x - slack && r.y >= outer.y - slack && r.x + r.width <= outer.x + outer.width + slack &&
         r.y + r.height <= outer.y + outer.height + slack;
}
bool overlap(ui::Rect a, ui::Rect b) {
  return std::min(a.x + a.width, b.x + b.width) > std::max(a.x, b.x) + 0.5f &&
         std::min(a.y + a.height, b.y + b.height) > std::max(a.y, b.y) + 0.5f;
}

class ScreenLayout : public ThirtyLevels, public ::testing::WithParamInterface<ScreenShape> {
 protected:
  ScreenLayout() { setScreen(GetParam()); }

  // What is wrong with the screen as it stands; `needed` are the controls the player must be
  // able to tap on it.
  std::vector<std::string> faults(const std::vector<std::string>& needed) {
    std::vector<std::string> out;
    const ui::Rect screen{0, 0, static_cast<float>(rt.screen().width), static_cast<float>(rt.screen().height)};
    auto& events = rt.system<ui::EventSystem>();
    std::vector<const ui::Selectable*> tappable;
    for (const auto& o : rt.objects()) {
      if (!o->isAlive() || !o->activeInHierarchy()) continue;
      const ui::Canvas* canvas = o->getComponentInParent<ui::Canvas>();
      if (!canvas || canvas->isWorldSpace() || !canvas->isActiveAndEnabled() ||
          canvas->uiScaleMode == ui::CanvasScaleMode::ConstantPixelSize)
        continue;
      const std::string name = "\"" + o->name() + "\"";
      if (const auto* text = o->getComponent<ui::Text>(); text && !text->text.empty() && text->text != " ") {
        const ui::Rect r = text->canvasRect();
        const float pixels = text->fontSize * canvas->scaleFactor();
        if (!inside(screen, text->screenRect())) out.push_back("text " + name + " runs off the screen");
        if (pixels < kReadablePixels) out.push_back("text " + name + " is too small to read");
        const ui::TextLayout set = fonts.layout(text->font, text->fontSize, std::max(1, static_cast<int>(pixels)),
                                                text->text, r, text->alignment, text->wrap);
        if (set.width > r.width + 1 || set.height > r.height + 1) {
          std::ostringstream what;
          what << "text " << name << " needs " << set.width << " x " << set.height << " in " << r.width << " x "
               << r.height;
          out.push_back(what.str());
        }
      }
      if (const auto* control = o->getComponent<ui::Selectable>()) {
        const ui::Rect r = control->screenRect();
        if (!inside(screen, r)) out.push_back("control " + name + " runs off the screen");
        const ui::Graphic* top = events.elementAt(r.center());
        if (top && &top->object() == o.get()) tappable.push_back(control);
      }
    }
    for (const std::string& name : needed) {
      const bool found = std::any_of(tappable.begin(), tappable.end(),
                                     [&](const ui::Selectable* c) { return c->object().name() == name; });
      if (!found) out.push_back("control \"" + name + "\" cannot be tapped");
    }
    for (std::size_t i = 0; i < tappable.size(); ++i)
      for (std::size_t j = i + 1; j < tappable.size(); ++j)
        if (overlap(tappable[i]->screenRect(), tappable[j]->screenRect()))
          out.push_back("controls \"" + tappable[i]->object().name() + "\" and \"" + tappable[j]->object().name() +
                        "\" overlap");
    return out;
  }
  void expectLaidOut(const std::string& what, const std::vector<std::string>& needed) {
    step();  // laid out and drawn as the frame ends
    EXPECT_EQ(faults(needed), std::vector<std::string>{}) << what << " on " << GetParam();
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
