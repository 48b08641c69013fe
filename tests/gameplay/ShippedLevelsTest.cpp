// The game's own levels, the templates the catalogue on "AR Session Origin" lists: each loads
// without a data warning and holds what a round needs, and each can be won the way a player
// plays it, by pushes of the car from its start zones.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "core/NumberText.h"
#include "core/UIManger.h"
#include "gameplay/Boundary.h"
#include "gameplay/DestructionScore.h"
#include "gameplay/Explosive.h"
#include "gameplay/Fracture.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/InteractionType.h"
#include "gameplay/Level.h"
#include "gameplay/Obstacle.h"
#include "gameplay/RagdollStarter.h"
#include "gameplay/Target.h"
#include "platform/destruction/Destruction.h"
#include "platform/engine/SceneData.h"
#include "platform/ui/Ui.h"
#include "support/GameScreen.h"
#include "tracking/StationaryState.h"

namespace wreckroom::testing {
namespace {

std::vector<std::string> catalogue() {
  const engine::Json scene = engine::SceneData::readFile(std::string(WRECKROOM_ASSETS_DIR) + "/scenes/Level_1.json");
  for (const engine::Json& o : scene.at("objects"))
    if (o.value("name", "") == "AR Session Origin")
      for (const engine::Json& c : o.at("components"))
        if (c.contains("levels")) return c.at("levels").get<std::vector<std::string>>();
  return {};
}

// The round flow controller and the texts of the game screen around one shipped level, as the
// game scene has them.
class ShippedLevel : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    testsupport::buildGameScreen(rt);
    step();
    controller = rt.findObjectOfType<UIManger>(true);
    store().UpdateGameState(GameState::PositionAndRotateLevel);  // as the level is placed
    rt.log().clear();
    level = &rt.instantiate(rt.templateNamed(GetParam()));
    run(0.5f);  // past the obstacle count
  }

  SoGameStateManager& store() { return rt.assets().load<SoGameStateManager>(kGameStateManagerAsset); }
  FloatVariabelSO& score() { return rt.assets().load<FloatVariabelSO>(kDestructionScoreAsset); }
  GameState state() { return store().gameState; }
  void step() { rt.step(kStep); }
  void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5f); ++i) step();
  }
  engine::SceneObject& named(std::string_view name) { return testsupport::objectNamed(rt, name); }
  std::vector<std::string> lines(engine::LogKind kind) const { return rt.log().lines(kind); }

  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  engine::Runtime& rt = game.rt;
  UIManger* controller = nullptr;
  engine::SceneObject* level = nullptr;
};

TEST(ShippedLevels, TheCatalogueListsTheLevelsInOrder) {
  std::vector<std::string> expected;
  for (int n = 1; n <= 30; ++n) expected.push_back((n < 10 ? "Level0" : "Level") + std::to_string(n));
  EXPECT_EQ(catalogue(), expected);
}

TEST_P(ShippedLevel, LoadsWithoutWarningsAndHoldsWhatARoundNeeds) {
  EXPECT_EQ(lines(engine::LogKind::Warning), std::vector<std::string>{});
  EXPECT_EQ(lines(engine::LogKind::Error), std::vector<std::string>{});

  EXPECT_TRUE(level->compareTag("Level"));
  auto* win = level->getComponent<GameModeDestroy>();
  ASSERT_NE(win, nullptr);
  EXPECT_NE(level->getComponent<Level>(), nullptr);
  EXPECT_NE(level->getComponent<DestructionScore>(), nullptr);
  // Every zombie is on the win condition's list, and the list holds nothing else.
  const auto zombies = rt.findObjectsOfType<Target>(true);
  EXPECT_GE(zombies.size(), 2u);
  EXPECT_EQ(win->CountTargetList(), static_cast<int>(zombies.size()));
  EXPECT_GT(win->initialNumberOFObstacles, 0);
  EXPECT_EQ(win->currentNumberOfObstacles, win->initialNumberOFObstacles);

  // One current start zone in the container, inside the play field.
  const engine::SceneObject& container = named("StartPosition");
  ASSERT_EQ(rt.findAllWithTag("Startposition").size(), 1u);
  EXPECT_EQ(rt.findAllWithTag("Startposition")[0]->parent(), &container);
  EXPECT_EQ(rt.findObjectsOfType<Boundary>().size(), 1u);
  // The start zone and every zombie stand on the play field (a unit trigger box scaled to it).
  const engine::Transform& field = named("Field").transform();
  const auto onTheField = [&](const engine::SceneObject& o) {
    const engine::Vec3 p = field.inverseTransformPoint(o.transform().position());
    return std::abs(p.x) < 0.5f && std::abs(p.z) < 0.5f;
  };
  EXPECT_TRUE(onTheField(*rt.findAllWithTag("Startposition")[0]));
  for (const auto* zombie : zombies) EXPECT_TRUE(onTheField(zombie->object())) << zombie->object().name();

  // Every breakable cluster is inactive until its hit, and its parent says how it scores.
  int destroy = 0, avoid = 0;
  for (const auto* structure : rt.findObjectsOfType<destruction::Connectivity>(true)) {
    const engine::SceneObject& cluster = structure->object();
    SCOPED_TRACE(cluster.name());
    EXPECT_TRUE(cluster.compareTag("ConnectedCluster"));
    EXPECT_FALSE(cluster.activeSelf());
    const auto* kind = cluster.parent()->getComponent<InteractionType>();
    ASSERT_NE(kind, nullptr);
    (kind->type == InteractionType::InteractionTypes::Destroy ? destroy : avoid) += 1;
  }
  EXPECT_GT(destroy, 0);  // a shed to break
  EXPECT_GT(avoid, 0);    // a house to spare
  // Fences, a barrier, barrels and figures.
  const auto bars = rt.findObjectsOfType<ObstacleNotHouse>();
  EXPECT_TRUE(
      std::any_of(bars.begin(), bars.end(), [](auto* b) { return b->object().parent()->compareTag("Schranke"); }));
  EXPECT_TRUE(
      std::any_of(bars.begin(), bars.end(), [](auto* b) { return !b->object().parent()->compareTag("Schranke"); }));
  EXPECT_FALSE(rt.findObjectsOfType<prop_explosive>().empty());
  EXPECT_FALSE(rt.findObjectsOfType<RagdollStarter>().empty());

  // Nothing moves or breaks before the round.
  run(2);
  for (const auto* c : rt.findObjectsOfType<destruction::Connectivity>(true)) EXPECT_EQ(c->integrity(), 100);
  EXPECT_EQ(score().RuntimeValue, 0);
  EXPECT_EQ(lines(engine::LogKind::Warning), std::vector<std::string>{});
}

// A straight push into a shed's door (its local -Z side) brings the whole shed down: in simulated
// mode, where the round's timer ends the round, that is what wins a level (the other breakables
// have tests of their own).
TEST_P(ShippedLevel, EveryShedComesDownFromAStraightPushIntoItsDoor) {
  constexpr float kSpeed = 100;  // the virtual car's, centimetres a second
  for (StartFracture* shed : rt.findObjectsOfType<StartFracture>()) {
    if (shed->object().children().empty() || shed->object().children().front()->name() != "ShedBroken") continue;
    SCOPED_TRACE(shed->object().name());
    const engine::Transform& at = shed->transform();
    const engine::Vec3 door = at.rotation() * engine::Vec3{0, 0, -1};
    const engine::Vec3 from = at.position() + door * 25, to = at.position() - door * 15;
    engine::SceneObject& car =
        rt.instantiate(rt.templateNamed("ToyCarCollider"), from, engine::Quat::lookRotation(door * -1));
    auto& body = *car.getComponent<physics::Rigidbody>();
    for (int i = 0; i < 100 && car.transform().position() != to; ++i) {
      body.movePosition(engine::moveTowards(car.transform().position(), to, kSpeed * kStep));
      step();
    }
    run(1);
    const auto* cluster = shed->object().children().front()->getComponent<destruction::Connectivity>();
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(cluster->integrity(), 0);
    rt.destroy(car);
  }
}

// The stars of a win: none of the obstacles hit 3, all 0, at most half 2, more 1.
int starsFor(int obstacles, int hit) {
  if (hit == 0) return 3;
  if (hit == obstacles) return 0;
  return obstacles >= 2 * hit ? 2 : 1;
}

// A push's path: legs that run to a zombie until it is hit (it may walk meanwhile) or to a point.
struct Leg {
  std::string zombie;  // empty: to `to`
  engine::Vec3 to{};
};

struct PlayedLevel {
  std::string level;
  std::vector<std::vector<Leg>> pushes;  // the last one wins
  int stars = 0;
};

// Scripted pushes: each level's zombies, and one house on the way, an obstacle to spare.
const PlayedLevel kLevel01{
    "Level01", {{{"Zombie1"}, {"", {5, 0, 22}}, {"Zombie2"}, {"", {30, 0, 0}}, {"", {50, 0, 0}}}}, 2};
const PlayedLevel kLevel02{
    "Level02", {{{"Zombie1"}, {"Zombie2"}, {"", {25, 0, -24}}, {"Zombie3"}, {"", {70, 0, -6}}, {"", {78, 0, -6}}}}, 2};
const PlayedLevel kLevel03{
    "Level03",
    {{{"Zombie1"}, {"Zombie2"}, {"Zombie3"}, {"", {45, 0, 8}}}, {{"Zombie4"}, {"Zombie5"}, {"", {80, 0, 58}}}},
    2};

class PushOnShippedLevel : public ShippedLevel {
 protected:
  static constexpr float kSpeed = 150;  // centimetres a second

  // The car collider appears on the current start zone, as the tracking makes it, and rests
  // there for the countdown; then the flick.
  engine::SceneObject& carOnTheStartZone() {
    engine::SceneObject* zone = rt.findWithTag("Startposition");
    EXPECT_NE(zone, nullptr);
    engine::SceneObject& car =
        rt.instantiate(rt.templateNamed("ToyCarCollider"), zone->transform().position(), engine::Quat::identity());
    const float placed = rt.time().time();
    for (int i = 0; i < 100 && state() != GameState::wait; ++i) step();
    EXPECT_EQ(state(), GameState::wait);
    EXPECT_NEAR(rt.time().time() - placed, 1.04f, 0.03f);  // a second on the zone
    car.getComponent<StationaryState>()->IsCarStopped = false;
    return car;
  }

  // Drives the car along the legs; every hit of a zombie must add its score to the score text at
  // once and every hit of an obstacle take its score away.
  void drive(engine::SceneObject& car, const std::vector<Leg>& legs) {
    auto& body = *car.getComponent<physics::Rigidbody>();
    std::vector<Watched> watched;
    for (InteractionType* c : rt.findObjectsOfType<InteractionType>())
      if (auto* t = dynamic_cast<Target*>(c))
        watched.push_back({engine::Ref<InteractionType>(c), t->hasBeenActivated, +1});
      else if (auto* o = dynamic_cast<ObstacleBase*>(c))
        watched.push_back({engine::Ref<InteractionType>(c), o->hasBeenActivated, -1});
    for (const Leg& leg : legs) {
      engine::SceneObject* named = leg.zombie.empty() ? nullptr : testsupport::findNamed(rt, leg.zombie);
      Target* zombie = named ? named->getComponent<Target>() : nullptr;
      if (!leg.zombie.empty() && !zombie) continue;  // hit on the way and gone
      for (int i = 0; i < 1000; ++i) {
        engine::Vec3 to = zombie ? zombie->transform().position() : leg.to;
        to.y = 0;
        if (zombie ? zombie->hasBeenActivated : car.transform().position() == to) break;
        body.movePosition(engine::moveTowards(car.transform().position(), to, kSpeed * kStep));
        const float before = score().RuntimeValue;
        step();
        std::vector<Watched*> hits;
        for (Watched& w : watched)
          if (w.what && !w.hit && hasBeenHit(*w.what)) {
            w.hit = true;
            hits.push_back(&w);
          }
        if (hits.size() != 1) continue;  // one at a time, to read the text
        const float change = static_cast<float>(hits[0]->sign) * hits[0]->what->score;
        EXPECT_EQ(testsupport::componentOn<ui::Text>(rt, "ScoreText").text, generalText(before + change) + " ")
            << hits[0]->what->object().name();
        (hits[0]->sign > 0 ? added : taken) += 1;
      }
      if (zombie) {
        EXPECT_TRUE(zombie->hasBeenActivated) << leg.zombie;
      }
    }
  }

  struct Watched {
    engine::Ref<InteractionType> what;
    bool hit = false;
    int sign = 0;  // +1: a zombie, which adds its score; -1: an obstacle, which takes it
  };
  static bool hasBeenHit(const InteractionType& c) {
    if (const auto* t = dynamic_cast<const Target*>(&c)) return t->hasBeenActivated;
    return dynamic_cast<const ObstacleBase&>(c).hasBeenActivated;
  }

  void restAndEndTheRound(engine::SceneObject& car) {
    run(0.5f);
    car.getComponent<StationaryState>()->IsCarStopped = true;
    run(0.6f);
  }

  int added = 0, taken = 0;
};

INSTANTIATE_TEST_SUITE_P(Catalogue, ShippedLevel, ::testing::ValuesIn(catalogue()),
                         [](const ::testing::TestParamInfo<std::string>& level) { return level.param; });

TEST_P(PushOnShippedLevel, PushesFromTheStartZonesWinWithTheStarsOfTheTable) {
  const PlayedLevel& play = GetParam() == "Level01" ? kLevel01 : GetParam() == "Level02" ? kLevel02 : kLevel03;
  ASSERT_EQ(play.level, GetParam());
  auto& win = *level->getComponent<GameModeDestroy>();
  const int zombies = win.CountTargetList();
  store().UpdateGameState(GameState::PutCarInPosition);  // the level stands where the player locked it
  for (std::size_t push = 0; push < play.pushes.size(); ++push) {
    SCOPED_TRACE("push " + std::to_string(push + 1));
    const bool last = push + 1 == play.pushes.size();
    engine::SceneObject& car = carOnTheStartZone();
    drive(car, play.pushes[push]);
    EXPECT_EQ(state(), GameState::round);
    const engine::Vec3 restsAt = car.transform().position();
    restAndEndTheRound(car);
    if (last) break;
    EXPECT_EQ(state(), GameState::PutCarInPosition);  // zombies are left
    EXPECT_GT(win.CountTargetList(), 0);
    // The next push starts where this one came to rest.
    const auto zones = rt.findAllWithTag("Startposition");
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_LT(engine::distance(zones[0]->transform().position(), restsAt), 1e-3f);
  }
  EXPECT_EQ(state(), GameState::GameWin);
  EXPECT_EQ(win.CountTargetList(), 0);
  EXPECT_EQ(controller->numberOfPushes, static_cast<int>(play.pushes.size()));
  EXPECT_EQ(added, zombies);
  EXPECT_GT(taken, 0);
  const auto broken = rt.findObjectsOfType<destruction::Connectivity>();
  EXPECT_TRUE(std::any_of(broken.begin(), broken.end(), [](auto* c) { return c->integrity() < 100; }));
  const int hit = win.initialNumberOFObstacles - win.currentNumberOfObstacles;
  EXPECT_EQ(hit, taken);
  EXPECT_EQ(win.starRating, starsFor(win.initialNumberOFObstacles, hit));
  EXPECT_EQ(win.starRating, play.stars);
  EXPECT_EQ(lines(engine::LogKind::Error), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Catalogue, PushOnShippedLevel, ::testing::Values("Level01", "Level02", "Level03"),
                         [](const ::testing::TestParamInfo<std::string>& level) { return level.param; });

}  // namespace
}  // namespace wreckroom::testing
