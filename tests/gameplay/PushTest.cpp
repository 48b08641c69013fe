// Two pushes on a small level, as a player plays them: the car resting on the start zone counts
// down, the flick starts the round, the car breaks a house on its way and stops; the round ends
// with the zombie still standing, so the next push starts where the car rests; the second push
// knocks the zombie down and breaks a shed, and the win is rated by the obstacles hit.
#include <string>

#include "GameplayFixture.h"
#include "core/NumberText.h"
#include "core/UIManger.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/Target.h"
#include "platform/destruction/Connectivity.h"
#include "platform/ui/Ui.h"
#include "tracking/StationaryState.h"

namespace wreckroom::testing {
namespace {

class Push : public Gameplay {
 protected:
  void SetUp() override {
    rt.loadScene("Push");
    step();
    controller = rt.findObjectOfType<UIManger>(true);
    ASSERT_NE(controller, nullptr);
  }
  // The car collider appears where the car stands, as the tracking makes it, and rests there
  // until the countdown is over.
  engine::SceneObject& carOnTheStartZone() {
    engine::SceneObject* zone = rt.findWithTag("Startposition");
    engine::SceneObject& car = make("Car", zone->transform().position());
    const float placed = rt.time().time();
    for (int i = 0; i < 100 && state() != GameState::wait; ++i) step();
    EXPECT_EQ(state(), GameState::wait);
    EXPECT_NEAR(rt.time().time() - placed, 1.04f, 0.03f);       // a second on the zone
    car.getComponent<StationaryState>()->IsCarStopped = false;  // the flick
    return car;
  }
  // Drives the car along `path`; returns the score text right after `hit` first holds, with the
  // score just before that step.
  void drive(engine::SceneObject& car, std::vector<engine::Vec3> path, const std::function<bool()>& hit,
             std::string& textAtHit, float& scoreBefore) {
    auto& body = *car.getComponent<physics::Rigidbody>();
    for (engine::Vec3 to : path)
      for (engine::Vec3 at = car.transform().position(); at != to;) {
        at = engine::moveTowards(at, to, kSpeed * kStep);
        body.movePosition(at);
        const bool before = hit();
        const float score = this->score().RuntimeValue;
        step();
        if (!before && hit()) {
          textAtHit = on<ui::Text>("ScoreText").text;
          scoreBefore = score;
        }
      }
  }
  void restAndEndTheRound(engine::SceneObject& car) {
    run(0.5f);  // the pieces settle
    car.getComponent<StationaryState>()->IsCarStopped = true;
    run(0.6f);
  }

  static constexpr float kSpeed = 150;  // centimetres a second
  UIManger* controller = nullptr;
};

TEST_F(Push, TwoPushesBreakTheHouseKnockDownTheZombieAndWinTwoStars) {
  auto& win = on<GameModeDestroy>("PushLevel");
  auto& zombie = on<Target>("Zombie");
  auto& house = on<destruction::Connectivity>("HouseBroken");
  controller->changeGameState(GameState::PutCarInPosition);  // the level stands where the player locked it

  // Push 1: through the house; the zombie stays standing.
  engine::SceneObject& first = carOnTheStartZone();
  const engine::Ref<engine::SceneObject> firstCar(first);
  std::string text;
  float before = 0;
  drive(
      first, {{0, 0, 10}}, [&] { return named("HouseBroken").activeSelf(); }, text, before);
  EXPECT_EQ(state(), GameState::round);
  EXPECT_EQ(text, generalText(before - 5) + " ");  // the house's score taken
  EXPECT_EQ(win.currentNumberOfObstacles, 1);
  restAndEndTheRound(first);
  EXPECT_LT(house.integrity(), 100);
  EXPECT_LT(score().RuntimeValue, 0);               // an Avoid cluster broken
  EXPECT_EQ(state(), GameState::PutCarInPosition);  // the zombie is left
  EXPECT_TRUE(firstCar.isNone());                   // the controller removed it for the next push
  const auto zones = rt.findAllWithTag("Startposition");
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_NEAR(engine::distance(zones[0]->transform().position(), {0, 0, 10}), 0, 1e-3f);

  // Push 2: from where the car came to rest, through the zombie and the shed.
  engine::SceneObject& second = carOnTheStartZone();
  drive(
      second, {{60, 0, 40}, {60, 0, 125}}, [&] { return zombie.hasBeenActivated; }, text, before);
  EXPECT_EQ(text, generalText(before + 10) + " ");  // the zombie's score added
  EXPECT_EQ(win.CountTargetList(), 0);
  restAndEndTheRound(second);
  EXPECT_LT(on<destruction::Connectivity>("ShedBroken").integrity(), 100);
  EXPECT_EQ(state(), GameState::GameWin);
  EXPECT_EQ(controller->numberOfPushes, 2);
  EXPECT_EQ(win.initialNumberOFObstacles, 2);  // the house and the barrier's bar
  EXPECT_EQ(win.starRating, 2);                // one of two obstacles hit
  EXPECT_TRUE(exists("Fence"));
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace wreckroom::testing
