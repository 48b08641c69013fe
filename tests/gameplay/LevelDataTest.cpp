// Level data that lacks what a component needs is named at load, component, object and what is
// missing, and the game goes on with what is there.
#include <algorithm>
#include <string>

#include "GameplayFixture.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/Target.h"

namespace wreckroom::testing {
namespace {

using LevelData = Gameplay;

// Builds objects that lack parts and checks both what the log says and what still works. The first
// test creates one incomplete component after another and compares the warnings before a frame has
// run. The second puts an equally bare zombie into a round and lets the car hit it, so that the
// hit, the target list, the score and the removal are followed without animator, ragdoll or score
// display.
TEST_F(LevelData, WhatAComponentLacksIsNamedWhenItIsCreated) {
  struct Case {
    const char* objects;
    std::vector<std::string> expected;
  };
  // Each list is compared whole, so the wording, the number and the order of the warnings all
  // count; reordering a component's checks changes the result. Parts that an object does name draw
  // no warning: "Bar" has its brickParticles, and "Walker" has a skelett, so the complaint there
  // is about the missing body inside it.
  const Case cases[] = {
      {R"([{"name": "Hut", "components": [{"type": "Obstacle"}]}])",
       {"Obstacle on 'Hut': no GameModeDestroy in the scene to count its hit",
        "Obstacle on 'Hut': no brickParticles template", "Obstacle on 'Hut': no first child (its broken version)",
        "Obstacle on 'Hut': no MeshRenderer (its intact look)", "Obstacle on 'Hut': no BoxCollider"}},
      {R"([{"name": "Crate", "components": [{"type": "StartFracture"}]}])",
       {"StartFracture on 'Crate': no first child (its broken version)",
        "StartFracture on 'Crate': no MeshRenderer (its intact look)", "StartFracture on 'Crate': no BoxCollider"}},
      {R"([{"name": "Bar", "components": [{"type": "ObstacleNotHouse", "brickParticles": "Debris"}]}])",
       {"ObstacleNotHouse on 'Bar': no GameModeDestroy in the scene to count its hit",
        "ObstacleNotHouse on 'Bar': no parent object; it is removed on its own at the hit"}},
      {R"([{"name": "Dummy", "components": [{"type": "RagdollStarter"}]}])",
       {"RagdollStarter on 'Dummy': no WayPoint on its object", "RagdollStarter on 'Dummy': no animator",
        "RagdollStarter on 'Dummy': no skelett (its ragdoll)"}},
      {R"([{"name": "Can", "components": [{"type": "prop_explosive", "explosionParticles": "Explosion"}]}])",
       {"prop_explosive on 'Can': no Bomb on its object; it explodes without a blast"}},
      {R"([{"name": "Field", "components": [{"type": "Boundary"}]}])", {"Boundary on 'Field': no spawnZone template"}},
      {R"([{"name": "Walker", "components": [{"type": "Target", "skelett": "Bones"}], "children": [{"name": "Bones"}]}])",
       {"Target on 'Walker': sounds holds 0 clips, fewer than the 15 a hit chooses from",
        "Target on 'Walker': impactSounds holds 0 clips, fewer than the 7 a hit chooses from",
        "Target on 'Walker': bloodSounds holds 0 clips, fewer than the 2 a hit chooses from",
        "Target on 'Walker': no WayPoint on its object", "Target on 'Walker': no physical body in its skelett 'Bones'",
        "Target on 'Walker': no animator", "Target on 'Walker': a sound source is missing",
        "Target on 'Walker': no boneParticles template", "Target on 'Walker': no targetTransform",
        "Target on 'Walker': no destroyParticles template"}},
  };
  // The log is cleared first so that a case sees its own warnings alone. The roots are destroyed
  // before the comparison, and the step then runs a frame between this case and the next build.
  for (const Case& c : cases) {
    rt.log().clear();
    for (engine::SceneObject* o : build(c.objects)) o->destroy();
    EXPECT_EQ(warnings(), c.expected) << c.objects;
    step();
  }
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(LevelData, AZombieWithoutItsPartsStillFallsAndLeavesTheList) {
  build(R"([{"name": "Level", "components": [{"type": "GameModeDestroy", "TargetList": ["Walker"]}], "children": [
              {"name": "Walker", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 6, "center": [0, 9, 0]},
                {"type": "Target", "score": 10, "sounds": ["Tick"]}]}]}])");
  auto& win = on<GameModeDestroy>("Level");
  // The round is set before the car appears, so that the first contact already falls within it.
  setState(GameState::round);
  // No drive is needed: the zombie's trigger reaches 6 units from its centre, and the car placed
  // at 11 is long enough to touch it.
  make("Car", {0, 0, -11});
  run(0.2f);
  EXPECT_TRUE(on<Target>("Walker").hasBeenActivated);
  EXPECT_EQ(win.CountTargetList(), 0);
  EXPECT_FLOAT_EQ(score().RuntimeValue, 10);  // no "ScoreText" to show it: a warning, the score all the same
  // The log also holds the warnings from Walker's creation, so this one is searched for among
  // them.
  const std::vector<std::string> said = warnings();
  EXPECT_TRUE(std::find(said.begin(), said.end(),
                        "Target on 'Walker': no text on a scene object \"ScoreText\" to show the score") != said.end());
  // The hit was checked at 0.2 s; the object itself may take until 5.2 s to go.
  run(5);
  EXPECT_FALSE(exists("Walker"));
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace wreckroom::testing
