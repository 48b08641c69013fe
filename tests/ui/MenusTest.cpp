// The tutorial popup and the level menu, on small scenes of their own.
#include <gtest/gtest.h>

#include "persistence/UnlockManager.h"
#include "placement/MakeAppearOnPlane.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneData.h"
#include "support/GameRuntime.h"
#include "ui/LevelSelectionButton.h"
#include "ui/LevelSelectionButtons.h"
#include "ui/TutorialPopupUI.h"

namespace wreckroom {
namespace {

// Runs the tutorial popup and the level menu in a real runtime, on scenes written inline as JSON.
// The base fixture owns the runtime and finds objects by name; the derived one builds the menu
// scene and runs one frame before each test. Tests call component methods or invoke clicks, then
// read back what the components hold. Time passes only through rt.step, so anything that waits for
// an animation shows its result only after enough steps.
class Menus : public ::testing::Test {
 protected:
  // Builds objects from scene data written as in a scene file.
  void build(const char* objects) { rt.sceneData().buildFromText(objects, nullptr, "test scene"); }
  // Inactive objects are found too, which the tests rely on to check hidden ones such as "Locked".
  // The first live match wins, so names in a test scene should be unique. A missing name throws,
  // so callers can use the reference without a null check.
  engine::SceneObject& named(std::string_view name) {
    for (const auto& o : rt.objects())
      if (o->isAlive() && o->name() == name) return *o;
    throw std::runtime_error("no object " + std::string(name));
  }

  // Must stay above rt: members are initialised in declaration order, and rt refers into it.
  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  engine::Runtime& rt = game.rt;
};

// Screen and both layouts start inactive, so a test can see Show turn them on. The clip lengths,
// 0.3 to show and 0.2 to hide, set the step sizes used in the test below.
constexpr const char* kPopup = R"([
  {"name": "Screen", "active": false, "children": [
    {"name": "Popup", "components": [
      {"type": "Animation", "clips": [{"name": "TutorialPopupShow", "length": 0.3}, {"name": "TutorialPopupHide", "length": 0.2}]},
      {"type": "TutorialPopupUI",
       "horizontal": {"container": "H", "videoPlayer": "H", "tutorialTitle": "HTitle", "tutorialContent": "HText"},
       "vertical": {"container": "V", "videoPlayer": "V", "tutorialTitle": "VTitle", "tutorialContent": "VText"},
       "popupDismissed": [{"target": "Counter", "component": "Button", "method": "invokeClick"}]}],
     "children": [
       {"name": "H", "active": false, "components": [{"type": "VideoPlayer"}],
        "children": [{"name": "HTitle", "components": [{"type": "Text"}]}, {"name": "HText", "components": [{"type": "Text"}]}]},
       {"name": "V", "active": false, "components": [{"type": "VideoPlayer"}],
        "children": [{"name": "VTitle", "components": [{"type": "Text"}]}, {"name": "VText", "components": [{"type": "Text"}]}]}]}]},
  {"name": "Counter", "components": [{"type": "Button"}]}
])";

TEST_F(Menus, TutorialPopupShowsTheSlideInItsLayoutAndRaisesDismissedAfterTheHideAnimation) {
  build(kPopup);
  int dismissed = 0;
  // The scene wires popupDismissed to this button's invokeClick, so the listener counts how often
  // the event is raised.
  named("Counter").getComponent<ui::Button>()->onClick.addListener([&] { ++dismissed; });
  auto& popup = *named("Popup").getComponent<TutorialPopupUI>();
  auto& portrait = rt.assets().load<TutorialSlide>("PlaceCarTutorial");
  auto& landscape = rt.assets().load<TutorialSlide>("FlickCarTutorial");
  // The checks on V below hold only for a vertical slide, so a changed asset stops the test here.
  ASSERT_EQ(portrait.orientation, VideoOrientation::Vertical);

  popup.Show(portrait);
  EXPECT_TRUE(named("Screen").activeSelf());
  EXPECT_TRUE(named("V").activeSelf());
  EXPECT_FALSE(named("H").activeSelf());
  EXPECT_EQ(named("VTitle").getComponent<ui::Text>()->text, portrait.title);
  EXPECT_EQ(named("VText").getComponent<ui::Text>()->text, portrait.content);
  auto& video = *named("V").getComponent<media::VideoPlayer>();
  EXPECT_TRUE(video.isPlaying());
  EXPECT_EQ(video.clip, portrait.video);
  EXPECT_EQ(popup.anim->playingClip(), "TutorialPopupShow");

  popup.Show(landscape);  // the portrait layout stays until the next hide
  EXPECT_TRUE(named("V").activeSelf());
  EXPECT_TRUE(named("H").activeSelf());

  rt.step(0.5f);  // the show animation is over
  popup.Hide();
  EXPECT_EQ(popup.anim->playingClip(), "TutorialPopupHide");
  EXPECT_EQ(dismissed, 0);
  // Two steps of 0.125 straddle the end of the 0.2 hide clip: after the first, 0.125 has passed
  // and nothing may be dismissed yet; after the second, 0.25 has.
  rt.step(0.125f);
  EXPECT_EQ(dismissed, 0);
  EXPECT_TRUE(named("Screen").activeSelf());
  rt.step(0.125f);  // the hide animation ends in this frame's update, the routine sees it after
  EXPECT_EQ(dismissed, 1);
  EXPECT_FALSE(named("Screen").activeSelf());
  EXPECT_FALSE(named("V").activeSelf());
  EXPECT_FALSE(named("H").activeSelf());
  // One more frame shows that the event is raised once per hide, not on each frame after it.
  rt.step(0.1f);
  EXPECT_EQ(dismissed, 1);
}

// The same level is listed three times because the menu makes a button per list entry. The locked
// popup starts inactive so that a test can see it open.
constexpr const char* kMenu = R"([
  {"name": "Anchor", "components": [{"type": "MakeAppearOnPlane", "levels": ["DemoLevel", "DemoLevel", "DemoLevel"],
    "m_Content": "Content", "destructionScore": "DestructionScore", "inGameScoreText": "Score", "audioSourceLevel": "Music"}]},
  {"name": "Content"},
  {"name": "Music", "components": [{"type": "AudioSource"}]},
  {"name": "Score", "components": [{"type": "Text"}]},
  {"name": "Progress", "components": [{"type": "UnlockManager"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Menu", "components": [{"type": "LevelSelectionButtons", "makeAppearOnPlane": "Anchor",
      "LevelButtonPrefab": "LevelButton", "ScrollArea": "Scroll", "unlockManager": "Progress", "levelLockedPopup": "Locked"}],
     "children": [{"name": "Scroll"}, {"name": "Locked", "active": false}]}]}
])";

class LevelMenu : public Menus {
 protected:
  void SetUp() override {
    build(kMenu);
    rt.step(0.02f);
  }
  LevelSelectionButtons& menu() { return *named("Menu").getComponent<LevelSelectionButtons>(); }
  // Levels count from 1 and the list from 0, so button(3) is index 2. For n = 0 the cast wraps to
  // a huge index and at() throws.
  ui::Button& button(int n) { return *menu().listOfLevelSelectionButtons.at(static_cast<std::size_t>(n - 1)); }
  LevelSelectionButton& visuals(int n) { return *button(n).object().getComponent<LevelSelectionButton>(); }
  persistence::UnlockManager& progress() { return *named("Progress").getComponent<persistence::UnlockManager>(); }
};

TEST_F(LevelMenu, BuildsOneButtonPerLevelDrawnByTheProgress) {
  ASSERT_EQ(menu().listOfLevelSelectionButtons.size(), 3u);
  EXPECT_EQ(button(1).object().parent(), &named("Scroll"));
  const engine::Color unlocked{0, 1, 164 / 255.0f, 1}, locked{210 / 255.0f, 210 / 255.0f, 210 / 255.0f, 210 / 255.0f};
  // With no progress set by the test, level 1 alone is open: it has the unlocked colour and no
  // lock icon, while 2 and 3 have the opposite.
  for (int n : {1, 2, 3}) {
    EXPECT_EQ(visuals(n).buttonImage->color, n == 1 ? unlocked : locked) << n;
    EXPECT_EQ(visuals(n).lockIcon->activeSelf(), n != 1) << n;
    EXPECT_EQ(visuals(n).textObject->getComponent<ui::Text>()->text, std::to_string(n));
  }
}

TEST_F(LevelMenu, ALockedButtonWarnsAndShowsThePopupAndARedrawReplacesItsHandlers) {
  button(3).invokeClick();
  EXPECT_TRUE(rt.log().contains("Level 3 is not yet unlocked. You have to play the previous levels to unlock it"));
  EXPECT_TRUE(named("Locked").activeSelf());
  EXPECT_TRUE(named("Menu").activeSelf());

  progress().highestUnlockedLevel = 3;
  // Raising the progress does not redraw anything by itself. The range 3 to 2 holds no button, so
  // button 3 must still show its lock afterwards.
  menu().updateButtons(3, 2);  // an empty range
  EXPECT_TRUE(visuals(3).lockIcon->activeSelf());
  // The range includes both ends, so button 3 is redrawn three times. If each redraw added its
  // handlers to the old ones, the count below would be at least 9 instead of 3.
  for (int i = 0; i < 3; ++i) menu().updateButtons(2, 3);
  menu().updateButtons(4, 9);  // no such buttons
  EXPECT_FALSE(visuals(3).lockIcon->activeSelf());
  EXPECT_EQ(button(3).onClick.listenerCount(), 3u);  // choose, click, close: one set
  button(3).invokeClick();
  EXPECT_EQ(named("Anchor").getComponent<MakeAppearOnPlane>()->currentLevelNumber, 3);
  EXPECT_FALSE(named("Menu").activeSelf());  // an unlocked level closes the menu
}

}  // namespace
}  // namespace wreckroom
