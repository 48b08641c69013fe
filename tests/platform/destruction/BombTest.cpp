/*
 * Sets off bombs beside free balls and linked walls and checks the push they give, when they go
 * off and which links break. The balls have no gravity, so a blast is what sets them moving and
 * their velocity gives the impulse divided by mass. A blast with no delay acts inside the explode
 * call, so results can be read before the next step; a delayed one needs the runtime stepped.
 */
#include <cmath>
#include <string>

#include "DestructionTestSupport.h"

namespace destructiontest {
namespace {

using engine::Vec3;

class BombTest : public DestructionTest {
 public:
  destruction::Bomb& bomb(Vec3 at, float radius, float force, float upLift = 0) {
    engine::SceneObject& o = rt.createObject("Barrel");
    o.transform().setPosition(at);
    auto& b = o.addComponent<destruction::Bomb>();
    b.radius = radius;
    b.force = force;
    b.upLift = upLift;
    return b;
  }
  physics::Rigidbody& ball(Vec3 at, float mass = 2) {
    engine::SceneObject& o = rt.createObject("Ball");
    o.transform().setPosition(at);
    o.addComponent<physics::SphereCollider>().radius = 0.5f;
    auto& b = o.addComponent<physics::Rigidbody>();
    b.mass = mass;
    b.useGravity = false;
    return b;
  }
};

TEST_F(BombTest, ImpulseFallsOffWithDistanceAndEndsAtTheRadius) {
  struct Row {
    const char* name;
    Vec3 at;  // the bomb is at the origin, radius 20, force 100
    float upLift;
    bool kinematic;
    // The impulse is force * (1 - distance / radius), measured to the body's centre: at 5 it is
    // 100 * 0.75 = 75, or 37.5 for mass 2. Lift lowers only the point the push comes from: the
    // lifted row keeps the strength for distance 10, 50 / 2 = 25, but points along (10, 10, 0).
    Vec3 velocity;  // of a body of mass 2 right after the blast
  };
  const Row rows[] = {
      {"near", {5, 0, 0}, 0, false, {37.5f, 0, 0}},
      {"half way", {0, 0, -10}, 0, false, {0, 0, -25}},
      {"near the edge", {0, 18, 0}, 0, false, {0, 5, 0}},
      {"outside", {25, 0, 0}, 0, false, {}},
      {"kinematic", {5, 0, 0}, 0, true, {}},
      {"lifted from 10 below", {10, 0, 0}, 10, false, Vec3{1, 1, 0}.normalized() * 25},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    physics::Rigidbody& b = ball(row.at);
    b.isKinematic = row.kinematic;
    steps(1);
    bomb({}, 20, 100, row.upLift).explode(0);
    const Vec3 v = b.velocity();
    EXPECT_NEAR(v.x, row.velocity.x, 1e-3f);
    EXPECT_NEAR(v.y, row.velocity.y, 1e-3f);
    EXPECT_NEAR(v.z, row.velocity.z, 1e-3f);
    // Removed so that the next row's blast meets its own ball alone.
    b.object().destroy();
    steps(1);
  }
}

TEST_F(BombTest, DelayIsGameTimeAndEndsWithTheBomb) {
  physics::Rigidbody& near = ball({5, 0, 0});
  // Five units from the second bomb and far outside the first one's radius, so it would move only
  // if the destroyed bomb still went off.
  physics::Rigidbody& other = ball({105, 0, 0});
  destruction::Bomb& timed = bomb({}, 20, 100);
  destruction::Bomb& removed = bomb({100, 0, 0}, 20, 100);
  steps(1);
  timed.explode(1.0f);
  removed.explode(0.5f);
  for (int i = 0; i < 20; ++i) rt.step(0.02f);  // 0.4 s
  removed.object().destroy();
  rt.time().setPaused(true);
  for (int i = 0; i < 50; ++i) rt.step(0.05f);  // paused: game time stands still
  rt.time().setPaused(false);
  for (int i = 0; i < 29; ++i) rt.step(0.02f);  // 0.98 s
  EXPECT_EQ(near.velocity(), Vec3{});
  // Two steps, since adding up 0.02 in floats may land just short of 1 s.
  rt.step(0.02f);
  rt.step(0.02f);
  EXPECT_NEAR(near.velocity().x, 37.5f, 1e-3f);
  steps(50);
  EXPECT_EQ(other.velocity(), Vec3{});
}

TEST_F(BombTest, BlastBreaksTheLinksItOverloads) {
  floor();
  struct Row {
    float force;
    bool breaks;
  };
  for (const Row& row : {Row{10, false}, Row{30, true}}) {
    SCOPED_TRACE(row.force);
    Wall w = wall(4, 3);
    // Strengths are set while the wall is still inactive, before its links are put to use.
    w.connectivity->linkStrength = 10;
    w.connectivity->anchorStrength = 20;
    w.object->setActive(true);
    steps(1);
    // At the wall's right end, reaching half of it.
    bomb({40, 2.5f, -3}, 20, row.force).explode(0);
    EXPECT_EQ(w.connectivity->brokenLinkCount() > 0, row.breaks);  // at once, by the blow itself
    steps(50);
    EXPECT_EQ(w.connectivity->integrity() < 100, row.breaks);
    // The left half, out of reach, stands as it stood.
    for (int r = 0; r < 3; ++r) EXPECT_LT(engine::distance(w.body(r, 0).position(), {5, (r + 0.5f) * 5, 0}), 1.0f);
    // The two left columns are 6 of 12 chunks, so integrity should stay near 50 or above even when
    // the right half falls.
    EXPECT_GT(w.connectivity->integrity(), 40);
    w.object->destroy();
    steps(1);
  }
}

}  // namespace
}  // namespace destructiontest
