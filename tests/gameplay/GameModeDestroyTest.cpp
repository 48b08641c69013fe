// The win condition: the zombies still standing and the star rating.
#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/Obstacle.h"

namespace wreckroom::testing {
namespace {

using WinCondition = Gameplay;

// Checks how GameModeDestroy tracks what is left of a level and turns it into stars. The first
// test raises the zombies' onDestroy event by hand, with no car or contact, and watches the target
// list shrink. The second writes the obstacle counters directly and reads the rating back. The
// third lets frames run until the component fills those same counters itself.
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

  // Z1 has reported its hit but its object still exists, so a fresh search brings it back,
  // together with the unlisted Z3.
  win.findAllTargets();
  EXPECT_EQ(win.CountTargetList(), 3);
}

TEST_F(WinCondition, StarRatingByTheShareOfObstaclesHit) {
  auto& win = rt.createObject("Level").addComponent<GameModeDestroy>();
  EXPECT_EQ(win.returnStarRating(), 3);  // asked before anything was counted
  struct Case {
    int counted, notHit, stars;
  };
  // With 10 counted, 10 left rates three stars, 5 rates two, 4 rates one and 0 rates none, so
  // exactly half still earns two. With nothing counted, 0 left rates three.
  for (Case c : {Case{10, 10, 3}, Case{10, 5, 2}, Case{10, 4, 1}, Case{10, 0, 0}, Case{1, 0, 0}, Case{3, 2, 2},
                 Case{3, 1, 1}, Case{0, -1, 1}, Case{0, 0, 3}}) {
    win.initialNumberOFObstacles = c.counted;
    win.currentNumberOfObstacles = c.notHit;
    EXPECT_EQ(win.returnStarRating(), c.stars) << c.counted << " counted, " << c.notHit << " not hit";
    EXPECT_EQ(win.starRating, c.stars);
  }
  // One hit takes 4 down to 3, and 3 of 4 lies between half and all: two stars.
  win.initialNumberOFObstacles = win.currentNumberOfObstacles = 4;
  win.reduceNumberOfObstacleForScoreCalculation();
  EXPECT_EQ(win.returnStarRating(), 2);
}

TEST_F(WinCondition, TheObstaclesAreCountedOnceAFewTenthsAfterTheLevelsFirstFrame) {
  auto& win = rt.createObject("Level").addComponent<GameModeDestroy>();
  make("House", {0, 0, 0});
  // A Destroy kind is counted too: the expected 3 is two active houses and the fence.
  make("House", {100, 0, 0}).getComponent<Obstacle>()->type = InteractionType::InteractionTypes::Destroy;
  make("Fence", {200, 0, 0});
  make("House", {300, 0, 0}).setActive(false);  // not in the level now
  step(0.1f);                                   // its first frame
  step(0.1f);
  step(0.1f);
  EXPECT_EQ(win.initialNumberOFObstacles, 0);
  EXPECT_EQ(win.returnStarRating(), 3);  // asked before the count
  step(0.1f);                            // 0.3 s after its first frame
  EXPECT_EQ(win.initialNumberOFObstacles, 3);
  EXPECT_EQ(win.currentNumberOfObstacles, 3);
  make("House", {400, 0, 0});
  step(1);
  EXPECT_EQ(win.initialNumberOFObstacles, 3);  // counted once
}

}  // namespace
}  // namespace wreckroom::testing
