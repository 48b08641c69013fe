// The round flow controller on the shipped scenes: what the game screen shows in each state,
// the tutorials of level 1, car tracking per mode and the wiring of the game scene.
#include <set>

#include "GameFlowFixture.h"
#include "placement/MakeAppearOnPlane.h"
#include "tools/VirtualArCar.h"
#include "ui/TutorialPopupUI.h"

namespace wreckroom::testing {
namespace {

// Runs the round flow controller through its states on the shipped scenes and compares the visible
// screen elements with the set each state should show. Most tests open the game scene, choose real
// or simulated mode in the store, change the state through the controller and check the result at
// once. Others follow the push counter that decides on tutorials, the car object each mode keeps
// or spawns, and the controller's references across scene loads. The names below are the elements
// that shownElements() looks at; one missing from this list is never noticed, whether shown or
// hidden.
const std::vector<std::string> kSwitchedElements = {"WinPanel",
                                                    "RatingStar_01",
                                                    "RatingStar_02",
                                                    "RatingStar_03",
                                                    "InGameMenu",
                                                    "BackgroundMask",
                                                    "DistanceSlider",
                                                    "RoationSlider",
                                                    "UG_scanPlane",
                                                    "UG_flickCar",
                                                    "BTN_RepositionLevel_InGameUI",
                                                    "BTN_ResetARSession_InGameUI",
                                                    "PNL_LockAndStartButtons_IngameUI",
                                                    "Txt_placeCar",
                                                    "Txt_Flick"};

class RoundFlow : public GameFlow {
 protected:
  // Returns names in a set, so a comparison fails on an extra element as well as on a missing one,
  // and order does not matter.
  std::set<std::string> shownElements() {
    std::set<std::string> out;
    for (const auto& n : kSwitchedElements)
      if (shown(n)) out.insert(n);
    return out;
  }
  MakeAppearOnPlane& anchor() { return on<MakeAppearOnPlane>("AR Session Origin"); }
  engine::SceneObject& popupScreen() { return named("TutorialPopupScreen"); }
  // The title's object name is built from the layout: "Vertical" reads the text of
  // "VerticalTitle".
  std::string popupTitle(const char* layout) { return on<ui::Text>(std::string(layout) + "Title").text; }
};

TEST_F(RoundFlow, ControllerStartsInMainMenuAndSurvivesTheLoadOfTheGameScene) {
  // Set before the menu opens, so the MainMenu expected below shows that opening it resets a state
  // left in the store.
  store().gameState = GameState::GameWin;  // left over from an earlier run of this store
  openMainMenu();
  EXPECT_EQ(state(), GameState::MainMenu);
  UIManger* c = &controller();
  EXPECT_FLOAT_EQ(c->timeLeft, 0.5f);

  tap("BTN_Play");
  EXPECT_EQ(state(), GameState::ScanPlane);
  EXPECT_TRUE(rt.isSceneLoaded("Level_1"));
  EXPECT_FALSE(rt.isSceneLoaded("MainMenu"));
  // The same address after the load means the controller was carried over, not made again by the
  // new scene.
  EXPECT_EQ(&controller(), c);
  // The load wires the scene and switches everything off, the detector and the car placer too.
  EXPECT_EQ(shownElements(), std::set<std::string>{});
  EXPECT_FALSE(shown("ObjectDetector"));
  EXPECT_FALSE(on<PlaceAndRotateObjectOnPlane>("AR Session Origin").enabled());
  EXPECT_TRUE(c->makeAppearOnPlane && c->unlockManager && c->levelSelectionButtons && c->analytics);
}

// One row of the panel table: a state, the mode (true for real) and the complete set of elements
// visible after entering that state.
struct PanelCase {
  GameState state;
  bool real;
  std::set<std::string> shown;
};

class PanelsPerState : public RoundFlow, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelsPerState, ShowsExactlyTheStatesElements) {
  const PanelCase& c = GetParam();
  openGameScene();
  // The mode is set before the state change because the panels for wait depend on it: simulated
  // mode adds the two sliders.
  store().isReal = c.real;
  controller().changeGameState(c.state);
  EXPECT_EQ(shownElements(), c.shown) << gameStateName(c.state);
}

const std::set<std::string> kPlayButtons = {"BTN_RepositionLevel_InGameUI", "BTN_ResetARSession_InGameUI"};
// Takes the set by value, so kPlayButtons itself stays unchanged and can serve several rows.
std::set<std::string> with(std::set<std::string> s, std::initializer_list<std::string> more) {
  s.insert(more);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Flow, PanelsPerState,
    ::testing::Values(PanelCase{GameState::PositionAndRotateLevel,
                                true,
                                {"PNL_LockAndStartButtons_IngameUI", "BTN_ResetARSession_InGameUI"}},
                      PanelCase{GameState::PutCarInPosition, true, with(kPlayButtons, {"Txt_placeCar"})},
                      PanelCase{GameState::round, true, kPlayButtons},
                      PanelCase{GameState::wait, true, with(kPlayButtons, {"Txt_Flick", "UG_flickCar"})},
                      PanelCase{GameState::wait, false,
                                with(kPlayButtons, {"Txt_Flick", "UG_flickCar", "DistanceSlider", "RoationSlider"})},
                      PanelCase{GameState::round, false, kPlayButtons},
                      // No obstacle was counted on the demonstration level: three stars.
                      PanelCase{
                          GameState::GameWin, true, {"WinPanel", "RatingStar_01", "RatingStar_02", "RatingStar_03"}}),
    [](const ::testing::TestParamInfo<PanelCase>& p) {
      // State and mode together make the test name, such as waitSimulated. Names must be unique
      // within the suite, so a second row with the same state and mode needs something more in its
      // name.
      return gameStateName(p.param.state) + (p.param.real ? "Real" : "Simulated");
    });

TEST_F(RoundFlow, SimulatedModeShowsTheSlidersOnlyWhileTheCarWaitsForItsPush) {
  openGameScene();
  store().isReal = false;
  struct Row {
    GameState state;
    bool sliders;
  };
  // PutCarInPosition and wait both come twice, with a round between, so the sliders must appear
  // again for the second push. The last row leaves wait directly for GameWin, which must hide them
  // too.
  for (const Row& r :
       {Row{GameState::PositionAndRotateLevel, false}, Row{GameState::PutCarInPosition, false},
        Row{GameState::wait, true}, Row{GameState::round, false}, Row{GameState::PutCarInPosition, false},
        Row{GameState::wait, true}, Row{GameState::GameWin, false}}) {
    controller().changeGameState(r.state);
    EXPECT_EQ(shown("DistanceSlider"), r.sliders) << gameStateName(r.state);
    EXPECT_EQ(shown("RoationSlider"), r.sliders) << gameStateName(r.state);
  }
}

TEST_F(RoundFlow, MainMenuAndGameLoseLeaveThePanelsAsTheyAre) {
  openGameScene();
  controller().changeGameState(GameState::wait);
  // The panels of wait are taken as the reference because several are visible there; hiding any of
  // them would show up in the comparison.
  const auto before = shownElements();
  for (GameState s : {GameState::GameLose, GameState::MainMenu}) {
    controller().changeGameState(s);
    EXPECT_EQ(shownElements(), before) << gameStateName(s);
  }
}

TEST_F(RoundFlow, TheCurrentStateAgainChangesNoPanelAndCountsNoPush) {
  openGameScene();
  controller().changeGameState(GameState::round);
  ASSERT_EQ(controller().numberOfPushes, 1);
  // Turned on by hand as a marker. Entering round hides the win panel, so if it is still visible
  // the repeated state did not run the panel code again.
  named("WinPanel").setActive(true);
  const std::size_t lines = rt.log().lines().size();
  controller().changeGameState(GameState::round);
  // The overload taking an int must ignore the current state in the same way.
  controller().changeGameState(static_cast<int>(GameState::round));
  EXPECT_TRUE(shown("WinPanel"));
  EXPECT_EQ(controller().numberOfPushes, 1);
  EXPECT_EQ(rt.log().lines().size(), lines);
}

TEST_F(RoundFlow, ADisabledControllerMissesChangesAndCatchesUpWhenEnabledAgain) {
  openGameScene();
  controller().setEnabled(false);
  // Goes to the store directly, past the disabled controller. The controller keeps its own copy of
  // the state, which therefore stays at ScanPlane until it is enabled.
  store().UpdateGameState(GameState::round);
  EXPECT_EQ(controller().gameState, GameState::ScanPlane);
  EXPECT_EQ(controller().numberOfPushes, 0);
  // Enabling runs the entry into the missed state in full: the copy becomes round, the push is
  // counted once and the panels are switched.
  controller().setEnabled(true);
  EXPECT_EQ(controller().gameState, GameState::round);
  EXPECT_EQ(controller().numberOfPushes, 1);
  EXPECT_EQ(shownElements(), kPlayButtons);
}

TEST_F(RoundFlow, EachStateChangeWritesItsLogLine) {
  openGameScene();
  playToRound();
  // The text for round is written "Round" with a capital, unlike the enumerator, and the
  // comparison is exact.
  const std::vector<std::string> want = {"State: PositionAndRotateLevel", "State: PutCarInPosition", "State: wait",
                                         "State: Round"};
  std::vector<std::string> got;
  for (const auto& l : rt.log().lines())
    if (l.rfind("State: ", 0) == 0) got.push_back(l);
  EXPECT_EQ(got, want);
  EXPECT_EQ(controller().numberOfPushes, 1);
}

// A tutorial needs level number 1 and a push count of 0. Entering round raises the count to 1,
// which silences both slides until resetNumberOfPushes() sets it back to 0.
TEST_F(RoundFlow, Level1TutorialsShowBeforeTheFirstPushOnlyAndAgainAfterARetry) {
  openGameScene();
  anchor().currentLevelNumber = 1;
  ASSERT_FALSE(popupScreen().activeSelf());

  controller().changeGameState(GameState::PutCarInPosition);
  EXPECT_TRUE(popupScreen().activeSelf());
  EXPECT_TRUE(shown("VerticalLayout"));  // the place-the-car slide is a portrait one
  EXPECT_EQ(popupTitle("Vertical"), "Put the car on the start zone");

  // The first slide is still open here, so this also checks that the second one replaces it, in
  // the other layout.
  controller().changeGameState(GameState::wait);
  EXPECT_TRUE(shown("HorizontalLayout"));
  EXPECT_EQ(popupTitle("Horizontal"), "Flick the car");

  // The screen is checked 30 frames after Hide(), not directly after it. A failing ASSERT inside
  // the lambda leaves only the lambda, and the test goes on.
  auto dismiss = [&] {
    on<TutorialPopupUI>("TutorialPopup").Hide();
    steps(30);
    ASSERT_FALSE(popupScreen().activeSelf());
  };
  dismiss();
  controller().changeGameState(GameState::round);  // the first push
  controller().changeGameState(GameState::PutCarInPosition);
  controller().changeGameState(GameState::wait);
  EXPECT_FALSE(popupScreen().activeSelf());

  controller().resetNumberOfPushes();  // a retry
  controller().changeGameState(GameState::PutCarInPosition);
  EXPECT_TRUE(popupScreen().activeSelf());
}

// Goes through the same two states that open slides on level 1, with no push made yet, so the
// level number alone keeps the popup closed.
TEST_F(RoundFlow, OtherLevelsShowNoTutorial) {
  openGameScene();
  anchor().currentLevelNumber = 2;
  controller().changeGameState(GameState::PutCarInPosition);
  controller().changeGameState(GameState::wait);
  EXPECT_FALSE(popupScreen().activeSelf());
}

// In real mode, entering PutCarInPosition removes the previous car collider at once and turns the
// detector on, while the placer stays off. No object tagged "Player" appears, as that would be the
// virtual car.
TEST_F(RoundFlow, RealModeTracksTheCarAndRemovesTheOldCarObject) {
  openGameScene();
  engine::SceneObject& car = rt.instantiate(rt.templateNamed("ToyCarCollider"), {1, 0, 1}, {});
  controller().changeGameState(GameState::PutCarInPosition);
  EXPECT_FALSE(engine::Ref<engine::SceneObject>(car));
  EXPECT_TRUE(shown("ObjectDetector"));
  EXPECT_FALSE(on<PlaceAndRotateObjectOnPlane>("AR Session Origin").enabled());
  EXPECT_EQ(rt.findWithTag("Player"), nullptr);
}

TEST_F(RoundFlow, SimulatedModeSpawnsTheVirtualCarOnTheActiveStartZone) {
  openGameScene();
  store().isReal = false;
  controller().changeGameState(GameState::PutCarInPosition);
  EXPECT_FALSE(shown("ObjectDetector"));
  auto& placer = on<PlaceAndRotateObjectOnPlane>("AR Session Origin");
  EXPECT_TRUE(placer.enabled());
  // Asserted before the lines below read through the reference. The car must stand exactly at the
  // zone's position with no rotation.
  ASSERT_TRUE(placer.spawnedObject);
  const engine::Vec3 zone = rt.findWithTag("Startposition")->transform().position();
  EXPECT_EQ(placer.spawnedObject->transform().position(), zone);
  EXPECT_EQ(placer.spawnedObject->transform().rotation(), engine::Quat::identity());
  EXPECT_NE(placer.spawnedObject->getComponent<VirtualArCar>(), nullptr);
  EXPECT_EQ(controller().startposition.getOrNull(), rt.find("StartPosition"));

  // The next push replaces the car: the old one is removed before a new one is made.
  engine::Ref<engine::SceneObject> first = placer.spawnedObject;
  controller().changeGameState(GameState::round);
  // Entering the state a second time spawns again; the count of one "Player" after the step shows
  // that cars do not pile up over several pushes.
  controller().changeGameState(GameState::PutCarInPosition);
  step();
  EXPECT_FALSE(first);
  EXPECT_EQ(rt.findAllWithTag("Player").size(), 1u);
}

// One tap has to do both: move the state on to PutCarInPosition and swap the zone's placeholder
// for the animated marker.
TEST_F(RoundFlow, ConfirmButtonPlacesTheCarAndLightsTheStartZone) {
  openGameScene();
  firstPlane();
  ASSERT_FALSE(named("Animated").activeSelf());
  tap("BTN_ConfirmPosition_InGameUI");
  EXPECT_EQ(state(), GameState::PutCarInPosition);
  EXPECT_FALSE(named("PlaceHolder").activeSelf());
  EXPECT_TRUE(named("Animated").activeSelf());
}

// The state stays round throughout, so the two taps alone open and close the menu.
TEST_F(RoundFlow, MenuButtonTogglesTheInGameMenu) {
  openGameScene();
  controller().changeGameState(GameState::round);
  tap("BTN_GoToInGameMenu_InGameUI");
  EXPECT_TRUE(shown("InGameMenu"));
  tap("BTN_GoToInGameMenu_InGameUI");
  EXPECT_FALSE(shown("InGameMenu"));
}

TEST_F(RoundFlow, EnteringScanPlaneInTheGameSceneLoadsItAfreshAndWiresItAgain) {
  openGameScene();
  playToRound();
  // A copy of the old reference: it must turn empty once the scene is replaced, while the
  // controller's own winMenu points to the new panel.
  engine::Ref<engine::SceneObject> oldWinPanel = controller().winMenu;
  controller().changeGameState(GameState::ScanPlane);
  step();
  EXPECT_FALSE(oldWinPanel);
  ASSERT_TRUE(controller().winMenu);
  EXPECT_EQ(controller().winMenu.getOrNull(), &named("WinPanel"));
  EXPECT_EQ(state(), GameState::ScanPlane);
  // The fresh buttons carry one set of handlers each.
  EXPECT_EQ(on<ui::Button>("BTN_ConfirmPosition_InGameUI").onClick.listenerCount(), 2u);
  // The controller outlives the scene, so wiring must neither skip the new button nor add its
  // handler twice; a doubled handler would open and close the menu in one tap.
  EXPECT_EQ(on<ui::Button>("BTN_GoToInGameMenu_InGameUI").onClick.listenerCount(), 1u);
  step();  // the fresh scene's first frame
  // The reload gave a fresh scene, so the helper objects and the level are put in again before
  // playToRound() can run. Reaching round proves that the new wiring works in play.
  addStandIns();
  placeDemoLevel();
  playToRound();
  EXPECT_EQ(state(), GameState::round);
}

}  // namespace
}  // namespace wreckroom::testing
