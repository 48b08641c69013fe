// The start zone: the one-second countdown of the car resting on it, the flick that starts the
// round, the play field's boundary and the zone that starts a round at once.
#include <algorithm>

#include "GameplayFixture.h"
#include "core/RoundControl.h"
#include "gameplay/StartingAnimation.h"
#include "platform/media/ParticleSystem.h"
#include "platform/ui/Ui.h"
#include "tools/VirtualArCar.h"
#include "tracking/RealCar.h"

namespace wreckroom::testing {
namespace {

class StartZone : public Gameplay {
 protected:
  void SetUp() override {
    build(R"([{"name": "CarDetected", "tag": "CountDownCarDetected", "components": [{"type": "Text", "text": "Car"}]},
              {"name": "Floor", "components": [{"type": "BoxCollider", "size": [400, 10, 400], "center": [0, -5, 0]}]}])");
    zone = &make("StartZone");
  }
  engine::SceneObject& placeCar(engine::Vec3 at = {}) {
    engine::SceneObject& car = make("Car", at);
    countdown = car.getComponent<StartingAnimation>();
    return car;
  }
  void lift(engine::SceneObject& car, engine::Vec3 to) {
    car.getComponent<physics::Rigidbody>()->movePosition(to);
    step();
  }
  bool sparksPlaying() { return on<media::ParticleSystem>("Sparks").isPlaying(); }
  std::string carDetectedText() { return on<ui::Text>("CarDetected").text; }

  engine::SceneObject* zone = nullptr;
  StartingAnimation* countdown = nullptr;
};

TEST_F(StartZone, ASecondOnTheZoneWaitsForTheFlickAndLeavingItStartsTheRound) {
  setState(GameState::PutCarInPosition);
  engine::SceneObject& car = placeCar();
  step();  // the car enters the zone: the countdown starts with its effects and sound
  EXPECT_TRUE(countdown->timerIsRunning);
  EXPECT_TRUE(exists("Flash"));
  EXPECT_TRUE(exists("Ring"));
  ASSERT_EQ(sounds().size(), 1u);
  EXPECT_EQ(sounds()[0].source, "Engine");
  EXPECT_EQ(carDetectedText(), "Car");

  run(0.96f);  // stays in each physics step count down
  EXPECT_EQ(state(), GameState::PutCarInPosition);
  EXPECT_EQ(carDetectedText(), "");
  EXPECT_FALSE(sparksPlaying());
  run(0.08f);  // a full second of physics time on the zone, and the stay that sees it over
  EXPECT_EQ(state(), GameState::wait);
  EXPECT_FALSE(countdown->timerIsRunning);
  EXPECT_FALSE(exists("Flash"));
  EXPECT_FALSE(exists("Ring"));
  EXPECT_TRUE(sparksPlaying());

  run(1);  // waiting on the zone changes nothing
  EXPECT_EQ(state(), GameState::wait);
  driveTo(car, {0, 0, 40}, 100);  // the flick
  EXPECT_EQ(state(), GameState::round);
  EXPECT_FALSE(sparksPlaying());
}

TEST_F(StartZone, LiftedBeforeTheSecondIsOverTheCountdownStopsAndStartsAfreshOnTheZone) {
  setState(GameState::PutCarInPosition);
  engine::SceneObject& car = placeCar();
  run(0.6f);
  lift(car, {0, 50, 0});
  EXPECT_EQ(state(), GameState::PutCarInPosition);
  EXPECT_FALSE(countdown->timerIsRunning);
  EXPECT_EQ(countdown->timeRemaining, 0.0f);
  EXPECT_FALSE(exists("Flash"));
  EXPECT_FALSE(exists("Ring"));

  lift(car, {0, 0, 0});  // put back: a full second again
  run(0.9f);
  EXPECT_EQ(state(), GameState::PutCarInPosition);
  run(0.2f);
  EXPECT_EQ(state(), GameState::wait);
}

TEST_F(StartZone, OutsidePlacingTheZoneStartsNoEffectsAndTheCountdownStandsStill) {
  for (GameState s : {GameState::PositionAndRotateLevel, GameState::round}) {
    setState(s);
    engine::SceneObject& car = placeCar();
    run(2);
    EXPECT_TRUE(countdown->timerIsRunning) << gameStateName(s);
    EXPECT_EQ(countdown->timeRemaining, countdown->timerDuration) << gameStateName(s);
    EXPECT_EQ(state(), s);
    EXPECT_FALSE(exists("Flash"));
    EXPECT_TRUE(sounds().empty());
    car.destroy();
    step();
  }
}

// Stands in for the round flow controller: counts the requests to end the round.
class RoundControlProbe : public engine::Component, public RoundControl {
 public:
  int endRequests = 0;
  void resetNumberOfPushes() override {}
  void endCurrentRound() override { ++endRequests; }
};

class PlayField : public StartZone {
 protected:
  void SetUp() override {
    StartZone::SetUp();
    build(R"([{"name": "Field", "components": [
                {"type": "BoxCollider", "isTrigger": true, "size": [100, 50, 100], "center": [0, 25, 0]},
                {"type": "Boundary", "spawnZone": "StartZone"}]},
              {"name": "StartPosition"}])");
    zone->setParent(&named("StartPosition"));
    make("StartZone", {20, 0, 20}, &named("StartPosition"));
    probe = &rt.createObject("Controller").addComponent<RoundControlProbe>();
  }
  std::vector<engine::SceneObject*> activeZones() { return rt.findAllWithTag("Startposition"); }

  RoundControlProbe* probe = nullptr;
};

TEST_F(PlayField, TheCarLeavingTheFieldGetsAStartZoneWhereItLeftAndTheRoundEnds) {
  for (bool real : {true, false}) {
    store().isReal = real;
    setState(GameState::round);
    engine::SceneObject& car = placeCar({0, 0, -30});
    bool& inField = real ? car.getComponent<RealCar>()->isInField : car.getComponent<VirtualArCar>()->isInField;
    inField = !real;  // the opposite of what the boundary will say
    step();
    EXPECT_TRUE(inField) << "entered, real " << real;

    // Out over the edge at z = 50, step by step until the boundary sees the inner collider leave.
    auto& body = *car.getComponent<physics::Rigidbody>();
    const std::size_t zonesBefore = named("StartPosition").children().size();
    for (int i = 0; i < 100 && named("StartPosition").children().size() == zonesBefore; ++i) {
      body.movePosition(car.transform().position() + engine::Vec3{0, 0, 2});
      step();
    }
    ASSERT_EQ(activeZones().size(), 1u);
    engine::SceneObject& fresh = *activeZones()[0];
    EXPECT_EQ(fresh.parent(), &named("StartPosition"));
    EXPECT_EQ(fresh.transform().position(), named("InnerCollider").transform().position());
    EXPECT_GT(fresh.transform().position().z, 50);
    EXPECT_FALSE(inField);
    EXPECT_EQ(probe->endRequests, 1);

    driveTo(car, {0, 0, 0}, 200);  // back in: in the field again, and the new zone stays the current one
    EXPECT_TRUE(inField);
    ASSERT_EQ(activeZones().size(), 1u);
    EXPECT_EQ(activeZones()[0], &fresh);
    EXPECT_EQ(probe->endRequests, 1);
    car.destroy();
    probe->endRequests = 0;
    step();
  }
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(StartZone, AZoneWithStartPositionStartsTheRoundWhenTheCarsLayerEnters) {
  build(R"([{"name": "Gate", "position": [200, 12, 0], "components": [
              {"type": "BoxCollider", "isTrigger": true, "size": [20, 20, 20]}, {"type": "StartPosition"}]},
            {"name": "Crate", "position": [150, 5, 0], "components": [
              {"type": "BoxCollider", "size": [4, 4, 4]}, {"type": "Rigidbody", "isKinematic": true}]}])");
  setState(GameState::PutCarInPosition);
  auto& crate = on<physics::Rigidbody>("Crate");
  crate.movePosition({200, 5, 0});  // not the car's layer
  step();
  EXPECT_EQ(rt.log().count("Hallo"), 1u);
  EXPECT_EQ(state(), GameState::PutCarInPosition);

  engine::SceneObject& car = placeCar({150, 0, 0});
  step();
  driveTo(car, {200, 0, 0}, 400);          // straight into the gate, no countdown
  EXPECT_EQ(rt.log().count("Hallo"), 3u);  // the car's box and its inner collider
  EXPECT_EQ(state(), GameState::round);
}

}  // namespace
}  // namespace wreckroom::testing
