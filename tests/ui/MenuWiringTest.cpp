// The small menu components on the shipped scenes: panel toggles, the back key, the AR scene's
// scale, the start screen's canvas swap, the waiting panel and the car-effects preview.
#include "core/GameFlowFixture.h"
#include "platform/media/Media.h"
#include "ui/FillDrowdownList.h"
#include "ui/MenuWiring.h"

namespace wreckroom::testing {
namespace {

// Loads the scenes and advances them frame by frame to see what the menu components do to panels,
// canvases, effects and the quit request. Much depends on which frame a change arrives in, so the
// tests check before and after single steps. Most use the fixture's runtime, while the back key
// test builds one per scene.
class Wiring : public GameFlow {
 protected:
  void openGame() {
    openMainMenu();
    controller().changeGameState(GameState::ScanPlane);
    // One step only: the scene is loaded, but its first frame is left to the caller, who can still
    // see the waiting panel and the unscaled origin.
    step();
  }
};

TEST_F(Wiring, TheGameSceneScalesTheSessionOriginHidesTheWaitingPanelAndTogglesPanels) {
  openGame();
  EXPECT_TRUE(shown("WaitingPanel")) << "until the scene's first frame";
  EXPECT_EQ(named("AR Session Origin").transform().localScale(), engine::Vec3::one());
  step();
  EXPECT_FALSE(shown("WaitingPanel"));
  EXPECT_EQ(named("AR Session Origin").transform().localScale(), (engine::Vec3{100, 100, 100}));
  EXPECT_FLOAT_EQ(on<ar::ArSessionOrigin>("AR Session Origin").scale(), 100);

  auto& toggles = on<UI_Manager>("InGameMenu");
  engine::SceneObject& menu = named("InGameMenu");
  ASSERT_FALSE(menu.activeSelf());
  toggles.toggleVisibility(menu);
  EXPECT_TRUE(menu.activeSelf());
  toggles.toggleVisibility(menu);
  EXPECT_FALSE(menu.activeSelf());
}

TEST_F(Wiring, TheBackKeyQuitsFromEitherScene) {
  for (bool inGame : {false, true}) {
    // A quit request left over from the first scene would spoil the check that the second has not
    // quit yet, so each gets its own runtime.
    testsupport::GameRuntime fresh(WRECKROOM_ASSETS_DIR);
    fresh.rt.loadScene(inGame ? "Level_1" : "MainMenu");
    fresh.rt.step(kFrame);
    fresh.rt.step(kFrame);
    EXPECT_FALSE(fresh.rt.quitRequested());
    fresh.rt.input().pressKey(engine::Key::Escape);
    fresh.rt.step(kFrame);
    EXPECT_TRUE(fresh.rt.quitRequested()) << (inGame ? "Level_1" : "MainMenu");
  }
}

TEST_F(Wiring, TheStartScreenSwapsToTheLoadingCanvasWhichTakesTheTaps) {
  openMainMenu();
  step();  // the swap takes its canvases on its first frame
  auto& play = on<ui::Button>("BTN_Play");
  ASSERT_EQ(rt.system<ui::EventSystem>().elementAt(ui::tapPoint(play)), &play);
  on<SwapCanvas>("CanvasSwap").NewCanvas();
  EXPECT_TRUE(shown("LoadingCanvas"));
  // This reads the canvas component's enabled flag, not whether its object is active.
  EXPECT_FALSE(on<ui::Canvas>("Canvas").enabled());
  EXPECT_NE(rt.system<ui::EventSystem>().elementAt(ui::tapPoint(play)), &play);
}

TEST_F(Wiring, TheCarEffectsPreviewListsSelectsPlaysAndFollowsTheCar) {
  rt.loadScene("CarEffectsPreview");
  steps(2);
  auto& preview = on<FillDrowdownList>("EffectPreview");
  auto& dropdown = on<ui::Dropdown>("DRP_Effects");
  EXPECT_EQ(preview.animationNames, (std::vector<std::string>{"Sparks", "Smoke", "Confetti"}));
  EXPECT_EQ(dropdown.options, preview.animationNames);
  // Earlier frames have already logged this line, so the count is taken first and exactly one more
  // is expected after one step.
  const std::size_t hellos = rt.log().count("Hello1");
  step();
  EXPECT_EQ(rt.log().count("Hello1"), hellos + 1) << "one a frame";
  EXPECT_EQ(on<ui::Text>("Txt_Label").text, "Car effects");

  named("FollowCar").setActive(true);
  step();
  EXPECT_EQ(preview.animationObject.getOrNull(), &named("Sparks"));
  EXPECT_TRUE(rt.log().contains("null: Hello3")) << "no detector in this scene";
  preview.nextWasClicked();
  // The dropdown moves from 0 to 1 within the click itself; the object for entry 1, Smoke, is
  // checked after the next step.
  EXPECT_EQ(dropdown.value(), 1);
  EXPECT_EQ(preview.labelFromDropdown.getOrNull(), &named("Txt_Label"));
  step();
  EXPECT_EQ(preview.animationObject.getOrNull(), &named("Smoke"));
  preview.playAnimation();
  EXPECT_TRUE(on<media::ParticleSystem>("Smoke").isPlaying());
  // Going back stops the playing effect at once, with no step in between.
  preview.previousWasClicked();
  EXPECT_FALSE(on<media::ParticleSystem>("Smoke").isPlaying());
  EXPECT_EQ(dropdown.value(), 0);

  // With the detector's object and the car present, every effect goes to the car and stops.
  rt.createObject("ObjectDetector");
  engine::SceneObject& car = rt.createObject("Car");
  car.setTag("Player");
  car.transform().setPosition({5, 0, 7});
  // Confetti is playing but not selected, as the dropdown stands at 0, Sparks. Seeing it stopped
  // and moved shows that the step reaches beyond the selected effect.
  on<media::ParticleSystem>("Confetti").Play();
  // Hello1 and a Hello3 line were logged by earlier frames and would satisfy the checks below if
  // they stayed.
  rt.log().clear();
  step();
  for (const char* line : {"Hello1", "Hello2", "ObjectDetector: Hello3", "Hello4", "Car: Hello5", "(5, 0, 7)"})
    EXPECT_TRUE(rt.log().contains(line)) << line;
  for (const char* effect : {"Sparks", "Smoke", "Confetti"}) {
    EXPECT_EQ(named(effect).transform().position(), (engine::Vec3{5, 0, 7})) << effect;
    EXPECT_FALSE(on<media::ParticleSystem>(effect).isPlaying()) << effect;
  }
  preview.stopAnimation();
  // The last name in the list is expected here, not the dropdown's selection.
  EXPECT_EQ(preview.currentAnimation.getOrNull(), &on<media::ParticleSystem>("Confetti"));
}

}  // namespace
}  // namespace wreckroom::testing
