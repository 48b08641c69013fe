// The wiggle: out to a random far pose near the start and back within each wiggle.
#include <cmath>

#include "SceneryFixture.h"
#include "scenery/WiggleScript.h"

namespace wreckroom::testing {
namespace {

using Wiggle = Scenery;

TEST_F(Wiggle, EachWiggleGoesOutToItsFarPoseAtHalfTimeAndBackThenChoosesAnew) {
  rt.random().seed(3);
  engine::SceneObject& o = build(R"([{"name": "Bush", "position": [10, 20, 30], "rotation": {"euler": [0, 40, 5]},
      "components": [{"type": "WiggleScript", "posRange": 2, "rotRange": 4}]}])");
  auto& w = *o.getComponent<WiggleScript>();
  rt.step(0.25f);  // its first frame: t = 0, weight 0
  expectNear(o.transform().position(), {10, 20, 30}, 1e-4f);
  const engine::Vec3 firstEnd = w.endPos;
  EXPECT_LE(std::abs(w.endPos.x - 10), 2);
  EXPECT_LE(std::abs(w.endPos.y - 20), 2);
  EXPECT_EQ(w.endPos.z, 30);  // no move along z
  EXPECT_LE(std::abs(w.endRot.y - 40), 4);
  EXPECT_LE(std::abs(w.endRot.z - 5), 4);

  rt.step(0.25f);  // t = 0.25: half way out
  expectNear(o.transform().position(), (w.startPos + w.endPos) * 0.5f, 1e-4f);
  rt.step(0.25f);  // t = 0.5: the far pose
  expectNear(o.transform().position(), w.endPos, 1e-4f);
  expectNear(o.transform().eulerAngles(), w.endRot, 1e-2f);
  rt.step(0.25f);  // t = 0.75: on the way back
  const engine::Vec3 late = o.transform().position();
  expectNear(late, (w.startPos + w.endPos) * 0.5f, 1e-4f);
  rt.step(0.25f);  // t = 1: new ends, the pose left as it was
  EXPECT_EQ(o.transform().position(), late);
  EXPECT_NE(w.endPos, firstEnd);
  EXPECT_EQ(w.startPos, (engine::Vec3{10, 20, 30}));
}

TEST_F(Wiggle, ATurnLockedToZKeepsTheOtherAnglesAndZMovesWhenAllowed) {
  engine::SceneObject& o = build(R"([{"name": "Sign", "position": [0, 0, 50], "rotation": {"euler": [10, 40, 0]},
      "components": [{"type": "WiggleScript", "lockRotToZ": true, "noZMove": false, "posRange": 3}]}])");
  auto& w = *o.getComponent<WiggleScript>();
  for (int i = 0; i < 40; ++i) {
    rt.step(0.25f);
    EXPECT_NEAR(w.endRot.x, w.startRot.x, 1e-5f);
    EXPECT_NEAR(w.endRot.y, w.startRot.y, 1e-5f);
    EXPECT_LE(std::abs(w.endPos.z - 50), 3);
  }
}

}  // namespace
}  // namespace wreckroom::testing
