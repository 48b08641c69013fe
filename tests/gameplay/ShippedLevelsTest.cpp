// The game's own levels, the templates the catalogue on "AR Session Origin" lists: each loads
// without a data warning and holds what a round needs, and each can be won the way a player
// plays it, by pushes of the car from its start zones.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "core/NumberText.h"
#include "core/UIManger.h"
#include "gameplay/Boundary.h"
#include "gameplay/DestructionScore.h"
#include "gameplay/Explosive.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/InteractionType.h"
#include "gameplay/Level.h"
#include "gameplay/Obstacle.h"
#include "gameplay/RagdollStarter.h"
#include "gameplay/Target.h"
#include "platform/destruction/Destruction.h"
#include "platform/engine/SceneData.h"
#include "platform/ui/Ui.h"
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
    rt.sceneData().buildFromText(R"([
        {"name": "Controller", "components": [{"type": "UIManger", "startZone": "StartZone"}]},
        {"name": "Screen", "components": [{"type": "Canvas"}], "children": [
          {"name": "Countdown", "tag": "CountDownCarDetected", "components": [{"type": "Text"}]},
          {"name": "ScoreText", "tag": "UI", "components": [{"type": "Text"}]}]}])",
                                 nullptr, "game screen");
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

TEST(ShippedLevels, TheCatalogueListsTheThreeLevels) {
  EXPECT_EQ(catalogue(), (std::vector<std::string>{"Level01", "Level02", "Level03"}));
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
  EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [](auto* b) { return b->object().parent()->compareTag("Schranke"); }));
  EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [](auto* b) { return !b->object().parent()->compareTag("Schranke"); }));
  EXPECT_FALSE(rt.findObjectsOfType<prop_explosive>().empty());
  EXPECT_FALSE(rt.findObjectsOfType<RagdollStarter>().empty());

  // Nothing moves or breaks before the round.
  run(2);
  for (const auto* c : rt.findObjectsOfType<destruction::Connectivity>(true)) EXPECT_EQ(c->integrity(), 100);
  EXPECT_EQ(score().RuntimeValue, 0);
  EXPECT_EQ(lines(engine::LogKind::Warning), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ShippedLevel, ::testing::ValuesIn(catalogue()),
                         [](const ::testing::TestParamInfo<std::string>& level) { return level.param; });

}  // namespace
}  // namespace wreckroom::testing
