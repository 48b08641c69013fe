#include <cmath>
#include <string>
#include <vector>

#include "DestructionTestSupport.h"

namespace destructiontest {
namespace {

using engine::Vec3;

std::vector<engine::SceneObject*> bonesOf(engine::SceneObject& o) {
  std::vector<engine::SceneObject*> out;
  for (engine::SceneObject* child : o.children()) {
    out.push_back(child);
    for (engine::SceneObject* below : bonesOf(*child)) out.push_back(below);
  }
  return out;
}

// The figure's standing look gives way to the ragdoll, which falls, holds together and comes to
// rest (asleep) under either gravity.
TEST_F(DestructionTest, RagdollCollapsesOntoTheFloorWhenShownHoldsTogetherAndRests) {
  struct Row {
    float g;
    int steps;
  };
  for (const Row& row : {Row{kWorldGravity, 400}, Row{kCentimetreGravity, 150}}) {
    SCOPED_TRACE(row.g);
    setGravity(row.g);
    engine::SceneObject& ground = floor();
    engine::SceneObject& skelett = buildFigure(rt, {0, 0, 0});
    engine::SceneObject& look = rt.createObject("Look");
    skelett.getComponent<destruction::Ragdoll>()->standingLook = &look;
    const std::vector<engine::SceneObject*> bones = bonesOf(skelett);
    ASSERT_EQ(bones.size(), 11u);
    steps(20);
    for (engine::SceneObject* b : bones) EXPECT_EQ(b->getComponent<physics::Rigidbody>(), nullptr);

    // Where each bone hangs on the one above it, in that one's frame.
    std::vector<Vec3> hangs;
    for (engine::SceneObject* b : bones)
      hangs.push_back(b->parent()->transform().inverseTransformPoint(b->transform().position()));
    EXPECT_TRUE(look.activeSelf());
    skelett.setActive(true);
    steps(1);
    EXPECT_FALSE(look.activeSelf());
    // Nudged, as the car's touch would.
    skelett.children()[0]->children()[0]->getComponent<physics::Rigidbody>()->addForce({0, 0, 0.5f * std::sqrt(row.g)},
                                                                                       physics::ForceMode::Impulse);
    steps(row.steps);
    for (std::size_t i = 0; i < bones.size(); ++i) {
      SCOPED_TRACE(bones[i]->name());
      const Vec3 p = bones[i]->transform().position();
      EXPECT_LT(p.y, 5.0f);  // lying down
      EXPECT_GT(p.y, 0.0f);  // on the floor, not in it
      if (bones[i]->parent() == &skelett) continue;
      EXPECT_LT(engine::distance(bones[i]->parent()->transform().transformPoint(hangs[i]), p), 0.3f);
    }
    steps(150);
    for (engine::SceneObject* b : bones) EXPECT_TRUE(b->getComponent<physics::Rigidbody>()->isSleeping()) << b->name();
    skelett.destroy();
    look.destroy();
    ground.destroy();
    steps(1);
  }
}

}  // namespace
}  // namespace destructiontest
