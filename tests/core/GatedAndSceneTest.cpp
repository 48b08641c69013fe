// The state-gated colliders, the start-zone sign, the scene loader and the scene buttons.
#include "GameFlowFixture.h"
#include "core/GoToSceneButton.h"
#include "core/SceneLoader.h"
#include "core/StateGatedCollider.h"
#include "core/startPositionManager.h"
#include "platform/physics/Collider.h"

namespace wreckroom::testing {
namespace {

// Plays state changes and scene loads on the shipped scenes and reads back which colliders, signs
// and scenes are active. The gate tests change the state through the controller and look at the
// colliders straight after, since the gates answer within the announcement. They also cover gates
// that are disabled, or removed while an announcement is running. The later tests load scenes
// through the loader object and the buttons, and check which scenes remain, what the state is and
// that one controller survives.
class Gated : public GameFlow {
 protected:
  bool placementCollider() { return on<physics::Collider>("StartZoneFence").enabled(); }
  bool roundCollider() { return on<physics::Collider>("RoundOnlyTrigger").enabled(); }
};

TEST_F(Gated, CollidersKeepTheirAuthoredSettingUntilTheFirstChangeThenFollowTheState) {
  openGameScene();
  controller().changeGameState(GameState::PositionAndRotateLevel);
  // A level made now keeps its authored setting until the next change.
  engine::SceneObject& level = rt.instantiate(rt.templateNamed("DemoLevel"));
  // The new level's colliders are taken by child index, which keeps them apart from the ones
  // placementCollider() and roundCollider() find by name. Reordering the template's children 2 and
  // 3 breaks this test.
  auto* fence = level.transform().child(2).object().getComponent<physics::Collider>();
  auto* roundOnly = level.transform().child(3).object().getComponent<physics::Collider>();
  EXPECT_TRUE(fence->enabled());
  EXPECT_FALSE(roundOnly->enabled());

  struct Row {
    GameState state;
    bool fence, roundOnly;
  };
  // The state before the first row is PositionAndRotateLevel, so each row is a real change. The
  // last row returns to that state: the fence, still enabled there when the level was made, is now
  // off because the gate has heard a change.
  for (const Row& r : {Row{GameState::PutCarInPosition, true, false}, Row{GameState::wait, true, false},
                       Row{GameState::round, false, true}, Row{GameState::GameWin, false, false},
                       Row{GameState::wait, true, false}, Row{GameState::PositionAndRotateLevel, false, false}}) {
    controller().changeGameState(r.state);
    EXPECT_EQ(fence->enabled(), r.fence) << gameStateName(r.state);
    EXPECT_EQ(roundOnly->enabled(), r.roundOnly) << gameStateName(r.state);
    EXPECT_EQ(placementCollider(), r.fence) << gameStateName(r.state);
    EXPECT_EQ(roundCollider(), r.roundOnly) << gameStateName(r.state);
  }
}

TEST_F(Gated, ADisabledGateIsNotCalledAndIsSubscribedAgainWhenEnabled) {
  openGameScene();
  auto& gate = on<ColliderOnlyActivInRound>("RoundOnlyTrigger");
  gate.setEnabled(false);
  controller().changeGameState(GameState::round);
  EXPECT_FALSE(roundCollider());
  gate.setEnabled(true);
  EXPECT_FALSE(roundCollider());  // enabling applies nothing
  // The state is already round, and setting the current state again announces nothing. It has to
  // leave round and come back before the enabled gate hears it.
  controller().changeGameState(GameState::GameWin);
  controller().changeGameState(GameState::round);
  EXPECT_TRUE(roundCollider());
}

// A gate whose object is removed hears no state change from the removal request on, not even
// later in the same step or the same announcement: the disabled call that unsubscribes it comes
// at the request. Heard, it would find its collider gone and log a false "no collider" line.
TEST_F(Gated, ARemovedGateHearsNoStateChangeNotEvenInTheSameStep) {
  openGameScene();
  // The two cases differ in when the removal is requested: before the change, or in the middle of
  // its announcement.
  struct Case {
    const char* name;
    bool byAnEarlierHandler;  // removed by a handler of the same announcement, subscribed before the gate
  };
  for (const Case& c :
       {Case{"removed, then the state changes", false}, Case{"removed by an earlier handler of the change", true}}) {
    SCOPED_TRACE(c.name);
    // The first pass ends in round, so the state is moved away again; otherwise the change to
    // round below would announce nothing in the second pass.
    controller().changeGameState(GameState::PutCarInPosition);
    engine::Ref<engine::SceneObject> gate;
    // Declared after gate, so it is destroyed first: its handler holds a reference to gate.
    engine::ScopedSubscription remover;
    // Subscribed before the level exists, so this handler runs ahead of the new gate's. It
    // captures gate by reference and finds the object assigned on the next line.
    if (c.byAnEarlierHandler) remover = store().onGameStateChange.add([&](GameState) { gate->destroy(); });
    gate = rt.instantiate(rt.templateNamed("DemoLevel")).transform().child(3).object();
    // Proves that child 3 really carries the gate; without it the test could pass with nothing to
    // hear the change.
    ASSERT_NE(gate->getComponent<ColliderOnlyActivInRound>(), nullptr);
    if (!c.byAnEarlierHandler) gate->destroy();
    rt.log().clear();
    controller().changeGameState(GameState::round);
    // The reference reads as empty from the removal request on, with no step() in between.
    EXPECT_FALSE(gate);
    EXPECT_FALSE(rt.log().contains("no collider")) << ::testing::PrintToString(rt.log().lines());
    remover.release();
    step();
  }
}

TEST_F(Gated, TheStartZoneSignShowsInPutCarInPositionOnlyInEveryActiveZone) {
  openGameScene();
  engine::SceneObject& second = rt.instantiate(rt.templateNamed("StartZone"), {3, 0, 0}, {}, rt.find("StartPosition"));
  step();
  // Looks the zones up by tag at each call, so comparing with two values also checks that exactly
  // two zones are found, not only that their signs agree.
  auto signs = [&] {
    std::vector<bool> out;
    for (auto* z : rt.findAllWithTag("Startposition"))
      out.push_back(z->getComponent<startPositionManager>()->startPositionSign->activeSelf());
    return out;
  };
  // PutCarInPosition comes twice, with wait between, to show that the sign goes off and comes on
  // again.
  for (GameState s : {GameState::PositionAndRotateLevel, GameState::PutCarInPosition, GameState::wait,
                      GameState::PutCarInPosition, GameState::round}) {
    controller().changeGameState(s);
    step();
    const bool want = s == GameState::PutCarInPosition;
    EXPECT_EQ(signs(), (std::vector<bool>{want, want})) << gameStateName(s);
  }
  // The two calls switch the zone's other visuals by hand, apart from any state change: on shows
  // the animated marker, off hides it and shows the placeholder.
  second.getComponent<startPositionManager>()->turnOnStartingPosition();
  EXPECT_TRUE(second.getComponent<startPositionManager>()->AnimatedStartPosition->activeSelf());
  second.getComponent<startPositionManager>()->turnOffStartingPosition();
  EXPECT_FALSE(second.getComponent<startPositionManager>()->AnimatedStartPosition->activeSelf());
  EXPECT_TRUE(second.getComponent<startPositionManager>()->StartpositPlaceHolder->activeSelf());
}

// The loader only swaps scenes, so the state stays MainMenu even with the game scene open. The
// loader is looked up anew before each call because the scene that held the previous one is gone.
TEST_F(Gated, SceneLoaderLoadsTheGameSceneWithoutChangingTheState) {
  openMainMenu();
  on<SceneLoader>("SceneLoader").loadGame();
  step();
  EXPECT_TRUE(rt.isSceneLoaded("Level_1"));
  EXPECT_EQ(state(), GameState::MainMenu);
  EXPECT_TRUE(controller().winMenu);  // wired on the load all the same

  on<SceneLoader>("SceneLoader").loadMainMenue();  // the game scene's own loader
  step();
  EXPECT_TRUE(rt.isSceneLoaded("MainMenu"));
  EXPECT_FALSE(rt.isSceneLoaded("Level_1"));

  on<SceneLoader>("SceneLoader").loadARQualityChecker();
  step();
  EXPECT_TRUE(rt.isSceneLoaded("CheckEnvironmentQuality"));
  EXPECT_FALSE(rt.isSceneLoaded("MainMenu"));
}

TEST_F(Gated, SceneButtonLoadsItsSceneAndAReturnToTheMenuKeepsOneController) {
  openMainMenu();
  UIManger* first = &controller();
  tap("BTN_CheckEnvironment");
  ASSERT_TRUE(rt.isSceneLoaded("CheckEnvironmentQuality"));
  // Written straight to the field, so no subscriber hears it. The MainMenu expected at the end
  // must then come from the return to the menu.
  store().gameState = GameState::GameWin;  // as if a game had been played
  tap("BTN_Back");
  ASSERT_TRUE(rt.isSceneLoaded("MainMenu"));
  step();
  // Comparing with a list holding just the first controller checks two things at once: it
  // survived, and no second one stayed beside it.
  EXPECT_EQ(rt.findObjectsOfType<UIManger>(true), std::vector<UIManger*>{first});
  EXPECT_EQ(state(), GameState::MainMenu);
  EXPECT_TRUE(rt.log().contains("UIManger: a controller already runs"));
}

TEST_F(Gated, ADisabledSceneButtonLoadsNothing) {
  rt.loadScene("CheckEnvironmentQuality");
  step();
  on<GoToSceneButton>("BTN_Back").setEnabled(false);
  tap("BTN_Back");
  EXPECT_TRUE(rt.isSceneLoaded("CheckEnvironmentQuality"));
  on<GoToSceneButton>("BTN_Back").setEnabled(true);
  // An additive load leaves the current scene open, so the enabled button's effect shows as
  // MainMenu appearing next to CheckEnvironmentQuality.
  on<GoToSceneButton>("BTN_Back").mode = engine::LoadMode::Additive;
  tap("BTN_Back");
  EXPECT_TRUE(rt.isSceneLoaded("CheckEnvironmentQuality"));
  EXPECT_TRUE(rt.isSceneLoaded("MainMenu"));
}

}  // namespace
}  // namespace wreckroom::testing
