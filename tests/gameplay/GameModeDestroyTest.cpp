// The win condition: the zombies still standing and the star rating.
#include <gtest/gtest.h>

#include "gameplay/GameModeDestroy.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneData.h"
#include "support/GameRuntime.h"

namespace wreckroom {
namespace {

class WinCondition : public ::testing::Test {
 protected:
  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  engine::Runtime& rt = game.rt;
};

TEST_F(WinCondition, AZombieLeavesTheListAtItsHit) {
  rt.sceneData().buildFromText(R"([
    {"name": "Level", "tag": "Level", "components": [{"type": "GameModeDestroy", "TargetList": ["Z1", "Z2"]}],
     "children": [{"name": "Z1", "components": [{"type": "Target"}]}, {"name": "Z2", "components": [{"type": "Target"}]},
                  {"name": "Z3", "components": [{"type": "Target"}]}]}])",
                               nullptr, "test level");
  auto& win = *rt.findWithTag("Level")->getComponent<GameModeDestroy>();
  ASSERT_EQ(win.CountTargetList(), 2);
  Target& z1 = *rt.find("Level/Z1")->getComponent<Target>();
  z1.onDestroy.raise(z1);
  EXPECT_EQ(win.CountTargetList(), 1);
  z1.onDestroy.raise(z1);  // a second report changes nothing
  Target& z3 = *rt.find("Level/Z3")->getComponent<Target>();
  z3.onDestroy.raise(z3);  // not listed, not waited for
  EXPECT_EQ(win.CountTargetList(), 1);
  EXPECT_EQ(z1.destructionScore, &rt.assets().load<FloatVariabelSO>("DestructionScore"));

  win.findAllTargets();
  EXPECT_EQ(win.CountTargetList(), 3);
}

TEST_F(WinCondition, StarRatingByTheShareOfObstaclesHit) {
  auto& win = rt.createObject("Level").addComponent<GameModeDestroy>();
  EXPECT_EQ(win.returnStarRating(), 3);  // asked before anything was counted
  struct Case {
    int counted, notHit, stars;
  };
  for (Case c : {Case{10, 10, 3}, Case{10, 5, 2}, Case{10, 4, 1}, Case{10, 0, 0}, Case{1, 0, 0}, Case{3, 2, 2},
                 Case{3, 1, 1}, Case{0, -1, 1}, Case{0, 0, 3}}) {
    win.initialNumberOFObstacles = c.counted;
    win.currentNumberOfObstacles = c.notHit;
    EXPECT_EQ(win.returnStarRating(), c.stars) << c.counted << " counted, " << c.notHit << " not hit";
    EXPECT_EQ(win.starRating, c.stars);
  }
  win.initialNumberOFObstacles = win.currentNumberOfObstacles = 4;
  win.reduceNumberOfObstacleForScoreCalculation();
  EXPECT_EQ(win.returnStarRating(), 2);
}

}  // namespace
}  // namespace wreckroom
