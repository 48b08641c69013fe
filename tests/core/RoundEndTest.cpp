// The round-end watch: stopped time adding up to the delay, the boundary's request, and where
// the next push starts.
#include <cmath>

#include "GameFlowFixture.h"
#include "core/startPositionManager.h"
#include "gameplay/GameModeDestroy.h"
#include "tools/VirtualArCar.h"
#include "tracking/RealCar.h"
#include "tracking/StationaryState.h"

namespace wreckroom::testing {
namespace {

class RoundEnd : public GameFlow {
 protected:
  void SetUp() override {
    openGameScene();
    firstPlane();
    tap("BTN_ConfirmPosition_InGameUI");
    tap("BTN_CarOnStartZone");
    car().IsCarStopped = false;  // the flicked car moves
    tap("BTN_Flick");
    ASSERT_EQ(state(), GameState::round);
    ASSERT_EQ(controller().timeLeft, 0.5f);
  }
  // The stationary detector the watch reads: the stand-in of the game scene.
  StationaryState& car() { return on<StationaryState>("StandInCar"); }
  // A standing zombie keeps the level from being won.
  void addZombie() {
    auto& zombie = rt.createObject("Zombie").addComponent<Target>();
    rt.findWithTag("Level")->getComponent<GameModeDestroy>()->TargetList.emplace_back(&zombie);
  }
  engine::SceneObject& placeCar(engine::Vec3 at, bool inField) {
    engine::SceneObject& o = rt.instantiate(rt.templateNamed("ToyCarCollider"), at, {});
    o.getComponent<RealCar>()->isInField = inField;
    return o;
  }
  std::vector<engine::SceneObject*> zones() { return rt.findAllWithTag("Startposition"); }
};

TEST_F(RoundEnd, StoppedTimeAddsUpOverTheRoundAndIsNotRestoredWhileTheCarMoves) {
  car().IsCarStopped = true;
  steps(3, 0.1f);  // stopped for 0.3 s
  car().IsCarStopped = false;
  steps(10, 0.1f);  // moving again
  EXPECT_EQ(state(), GameState::round);
  EXPECT_NEAR(controller().timeLeft, 0.2f, 1e-5f);
  car().IsCarStopped = true;
  step(0.15f);  // 0.45 s stopped in all
  EXPECT_EQ(state(), GameState::round);
  step(0.1f);  // 0.55 s: the second stop ends the round after 0.25 s, not 0.5 s
  EXPECT_EQ(state(), GameState::GameWin);
  EXPECT_FLOAT_EQ(controller().timeLeft, 0.5f);
  EXPECT_EQ(on<ui::Text>("Countdown").text, " ");
}

TEST_F(RoundEnd, EndCurrentRoundEndsAMovingRoundAtTheNextFrame) {
  controller().endCurrentRound();
  EXPECT_EQ(controller().timeLeft, 0.0f);
  step();
  EXPECT_EQ(state(), GameState::GameWin);
  EXPECT_FALSE(controller().isRoundEnding);
}

// What placement and gameplay reach without linking the controller's library.
TEST_F(RoundEnd, TheRoundControlFoundInTheSceneIsTheController) {
  RoundControl* control = findRoundControl(rt);
  ASSERT_EQ(control, static_cast<RoundControl*>(&controller()));
  control->resetNumberOfPushes();
  EXPECT_EQ(controller().numberOfPushes, 0);
  control->endCurrentRound();
  step();
  EXPECT_EQ(state(), GameState::GameWin);
  controller().object().setActive(false);  // the first active one only, as lookups by type go
  EXPECT_EQ(findRoundControl(rt), nullptr);
  controller().object().setActive(true);
}

TEST_F(RoundEnd, EndCurrentRoundWithZeroFrameTimeIsClearedAndTheRoundGoesOn) {
  controller().endCurrentRound();
  step(0);
  EXPECT_EQ(state(), GameState::round);
  EXPECT_FALSE(controller().isRoundEnding);
  EXPECT_EQ(controller().timeLeft, 0.0f);
  steps(5);
  EXPECT_EQ(state(), GameState::round);  // the car still moves
  car().IsCarStopped = true;
  step();
  EXPECT_EQ(state(), GameState::GameWin);
}

TEST_F(RoundEnd, ARequestOutsideTheRoundEndsTheNextRoundAtItsFirstCountedFrame) {
  controller().changeGameState(GameState::PutCarInPosition);
  controller().endCurrentRound();
  steps(3);
  controller().changeGameState(GameState::wait);
  controller().changeGameState(GameState::round);
  EXPECT_TRUE(controller().isRoundEnding);
  step();
  EXPECT_EQ(state(), GameState::GameWin);
}

TEST_F(RoundEnd, ZombiesLeftAndTheCarInTheFieldStartTheNextPushWhereTheCarRests) {
  addZombie();
  // In play the level hangs under an anchor that is placed, turned and scaled in the room.
  engine::Transform& anchor = named("Content").transform();
  anchor.setPosition({5, 1, -2});
  anchor.setRotation(engine::Quat::euler(0, 90, 0));
  anchor.setLocalScale({2, 2, 2});
  engine::SceneObject& oldZone = *zones().front();
  engine::Ref<engine::SceneObject> carObject = placeCar({1.5f, 0, 2.5f}, true);
  controller().endCurrentRound();
  step();
  EXPECT_EQ(state(), GameState::PutCarInPosition);
  EXPECT_FALSE(oldZone.activeSelf());
  ASSERT_EQ(zones().size(), 1u);
  engine::SceneObject& zone = *zones().front();
  EXPECT_EQ(zone.parent(), rt.find("StartPosition"));
  const engine::Vec3 at = zone.transform().position();
  EXPECT_NEAR(at.x, 1.5f, 1e-4f);
  EXPECT_NEAR(at.y, 0, 1e-4f);
  EXPECT_NEAR(at.z, 2.5f, 1e-4f);
  const engine::Quat turn = zone.transform().rotation();
  EXPECT_NEAR(std::abs(turn.w), 1, 1e-4f);  // no rotation in the world, whatever the level's
  EXPECT_EQ(controller().startPosition.getOrNull(), &zone);
  auto* manager = zone.getComponent<startPositionManager>();
  EXPECT_TRUE(manager->AnimatedStartPosition->activeSelf());
  EXPECT_FALSE(manager->StartpositPlaceHolder->activeSelf());
  EXPECT_FALSE(carObject);  // removed by the state change to PutCarInPosition
}

TEST_F(RoundEnd, ZombiesLeftAndTheCarOutOfTheFieldKeepTheStartZones) {
  addZombie();
  placeCar({9, 0, 9}, false);
  engine::SceneObject* zone = zones().front();
  controller().endCurrentRound();
  step();
  EXPECT_EQ(state(), GameState::PutCarInPosition);
  EXPECT_EQ(zones(), std::vector<engine::SceneObject*>{zone});
}

TEST_F(RoundEnd, SimulatedModeReadsTheVirtualCarsFlag) {
  store().isReal = false;
  addZombie();
  engine::SceneObject& sim = rt.instantiate(rt.templateNamed("VirtualCar"), {2, 0, 0}, {});
  sim.getComponent<VirtualArCar>()->isInField = true;
  controller().endCurrentRound();
  step();
  EXPECT_EQ(state(), GameState::PutCarInPosition);
  ASSERT_TRUE(controller().startPosition);
  EXPECT_EQ(controller().startPosition->transform().position(), (engine::Vec3{2, 0, 0}));
}

TEST_F(RoundEnd, NoZombieLeftWinsWhereverTheCarIs) {
  placeCar({30, 0, 30}, false);
  controller().endCurrentRound();
  step();
  EXPECT_EQ(state(), GameState::GameWin);
  EXPECT_EQ(zones().size(), 1u);
}

TEST_F(RoundEnd, WithoutAStationaryDetectorTheWatchNeverEndsTheRound) {
  named("StandInCar").destroy();
  controller().endCurrentRound();
  steps(60);
  EXPECT_EQ(state(), GameState::round);
  EXPECT_TRUE(controller().isRoundEnding);  // consumed only once a detector exists
  placeCar({0, 0, 0}, true);                // the car collider brings its own
  step();
  EXPECT_EQ(state(), GameState::GameWin);
}

TEST_F(RoundEnd, ARoundEnteredWithoutWaitTakesTheWinConditionAtItsEnd) {
  controller().changeGameState(GameState::PutCarInPosition);
  controller().gameModeDestroy = nullptr;
  controller().uiCountDown = nullptr;
  controller().changeGameState(GameState::round);  // straight from the start zone
  car().IsCarStopped = true;
  steps(20);
  EXPECT_EQ(state(), GameState::GameWin);
  EXPECT_TRUE(controller().gameModeDestroy);
}

}  // namespace
}  // namespace wreckroom::testing
