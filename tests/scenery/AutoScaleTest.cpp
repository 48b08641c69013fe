// Scaling with the AR scene: an object's scale follows the session origin's.
#include "SceneryFixture.h"
#include "scenery/AutoScale.h"

namespace wreckroom::testing {
namespace {

using Scaling = Scenery;

TEST_F(Scaling, TheObjectsScaleFollowsTheOriginsScaleAndNothingElseOfIt) {
  engine::SceneObject& origin = build(R"([{"name": "AR Session Origin", "scale": [2, 2, 2], "components": [
      {"type": "ArSessionOrigin"}]}])");
  engine::SceneObject& o = build(R"([{"name": "Tree", "scale": [1, 1.5, 1], "components": [{"type": "AutoScale"}]}])");
  rt.step(0.02f);
  EXPECT_EQ(o.transform().localScale(), (engine::Vec3{2, 3, 2}));

  o.transform().setLocalScale({5, 5, 5});
  origin.transform().setPosition({10, 0, 0});  // a move of the origin alone
  rt.step(0.02f);
  EXPECT_EQ(o.transform().localScale(), (engine::Vec3{5, 5, 5}));

  origin.transform().setLocalScale({3, 3, 3});
  rt.step(0.02f);
  EXPECT_EQ(o.transform().localScale(), (engine::Vec3{3, 4.5f, 3}));  // from the scale it first had
}

TEST_F(Scaling, WithoutAnOriginEachFrameSaysSo) {
  build(R"([{"name": "Tree", "components": [{"type": "AutoScale"}]}])");
  steps(3, 0.02f);
  EXPECT_EQ(rt.log().count("No m_SessionOrigin"), 3u);
}

}  // namespace
}  // namespace wreckroom::testing
