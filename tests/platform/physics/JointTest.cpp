/*
 * Hangs, joins, groups and puts to sleep dynamic bodies, and checks after a number of 0.02 s steps
 * where they ended up. Joints are made from a JointSpec through the world, which answers with an
 * id; tests ask the world about that id later, even when the joint's bodies have changed or gone.
 * Collision groups also come from the world and are set on each body. Tests that loop over rows
 * reuse the same places, so each row destroys its bodies and steps once before the next begins.
 */
#include <cmath>
#include <limits>
#include <string>

#include "PhysicsTestSupport.h"

namespace physicstest {
namespace {

using engine::Vec3;

class JointTest : public PhysicsTest {
 public:
  // Makes a sphere that falls by default and returns its body; the scene object behind it is
  // reached with object(), for example to destroy it.
  physics::Rigidbody& ball(const std::string& name, Vec3 position, float radius = 0.5f) {
    return sphere(name, position, radius).addComponent<physics::Rigidbody>();
  }
};

TEST_F(JointTest, KindsHoldTheirBodiesAsTheySay) {
  struct Row {
    const char* name;
    physics::JointKind kind;
    Vec3 axis;
    bool swings;         // the bob swings out under a sideways push, or is brought back
    float largestSwing;  // degrees from straight down, at most
  };
  // A speed of 4 lifts the bob by 16 / (2 · 9.81) ≈ 0.82, which on an arm of 2 is a swing of about
  // 54 degrees. The hinge has room for that, the cone stops it near 30, and the fixed joint may
  // give by no more than 6.
  const Row rows[] = {
      {"fixed", physics::JointKind::Fixed, {0, 1, 0}, false, 6},
      {"hinge about Z", physics::JointKind::Hinge, {0, 0, 1}, true, 91},
      {"cone-twist, swing 30", physics::JointKind::ConeTwist, {0, -1, 0}, true, 36},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A bob hanging 2 below its anchor, pushed sideways (along X, and a little along Z).
    physics::Rigidbody& bob = ball("Bob", {0, 3, 0});
    physics::JointSpec spec;
    spec.kind = row.kind;
    spec.anchor = {0, 5, 0};
    spec.axis = row.axis;
    spec.swingSpan = 30;
    spec.twistSpan = 10;
    const physics::JointId joint = world().addJoint(bob, nullptr, spec);
    bob.setVelocity({4, 0, 0.5f});
    float largest = 0, offPlane = 0;
    for (int i = 0; i < 150; ++i) {
      steps(1);
      const Vec3 arm = bob.position() - spec.anchor;
      // The anchor at 5 and the bob at 3 make an arm of 2. It is checked after each step, so a
      // joint that stretches for a moment is noticed too.
      EXPECT_NEAR(arm.length(), 2.0f, 0.1f);
      // -arm.y / length is the cosine of the angle from straight down. Rounding can take it just
      // above 1, where acos gives NaN; std::max would then keep the old value and hide it, hence
      // the clamp.
      largest = std::max(largest, std::acos(std::clamp(-arm.y / arm.length(), -1.0f, 1.0f)) * engine::kRadToDeg);
      offPlane = std::max(offPlane, std::abs(arm.z));
    }
    const Vec3 arm = bob.position() - spec.anchor;
    const float last = std::acos(std::clamp(-arm.y / arm.length(), -1.0f, 1.0f)) * engine::kRadToDeg;
    // The fixed bob must be straight again at the end, the others still off the vertical. The last
    // angle is taken at one moment, after 3 s, so another step count may catch a swinging bob just
    // as it passes the bottom.
    EXPECT_EQ(row.swings, largest > 10);
    EXPECT_EQ(row.swings, last > 1);
    EXPECT_LT(largest, row.largestSwing);
    if (row.kind == physics::JointKind::Hinge) {
      // The bob was also pushed along Z, the hinge's own axis, and must not leave the plane in
      // which it turns.
      EXPECT_LT(offPlane, 0.05f);
    }
    EXPECT_TRUE(world().jointIntact(joint));
    bob.object().destroy();
    steps(1);
    EXPECT_FALSE(world().jointIntact(joint));  // its body is gone
  }
}

TEST_F(JointTest, JointBreaksAboveItsImpulse) {
  // Hanging from the world, a body of mass 2 puts 2 · 9.81 · 0.02 ≈ 0.39 through its joint each step.
  struct Row {
    float breakingImpulse;
    bool holds;
  };
  // The two limits lie on either side of the 0.39 load: 0.5 bears it, 0.3 does not.
  for (const Row& row : {Row{0.5f, true}, Row{0.3f, false}}) {
    SCOPED_TRACE(row.breakingImpulse);
    physics::Rigidbody& bob = ball("Bob", {0, 3, 0});
    bob.mass = 2;
    physics::JointSpec spec;
    // Straight above the bob, so it hangs still and its weight is the whole load; a swing would
    // add to it.
    spec.anchor = {0, 3.5f, 0};
    spec.breakingImpulse = row.breakingImpulse;
    const physics::JointId joint = world().addJoint(bob, nullptr, spec);
    steps(50);
    EXPECT_EQ(world().jointIntact(joint), row.holds);
    // After one second a bob whose joint broke has fallen far below 2.99, while one that is held
    // stays at about 3.
    EXPECT_EQ(bob.position().y > 2.99f, row.holds);
    bob.object().destroy();
    steps(1);
  }
}

TEST_F(JointTest, JointWaitsForItsBodiesAndOutlivesTheirRebuilds) {
  physics::Rigidbody& top = ball("Top", {0, 3, 0});
  top.isKinematic = true;
  physics::Rigidbody& bottom = ball("Bottom", {0, 2, 0});
  physics::JointSpec spec;
  spec.anchor = {0, 2.5f, 0};
  const physics::JointId joint = world().addJoint(bottom, &top, spec);
  steps(10);  // no joint while the top is kinematic: the bottom falls
  // 0.2 s of free fall is about 0.2, from 2 to 1.8. The joint counts as intact all the same, since
  // it waits and is not broken.
  EXPECT_LT(bottom.position().y, 1.9f);
  EXPECT_TRUE(world().jointIntact(joint));

  // Dynamic again and put back, with a collider added to it (a rebuilt body): joined as before.
  bottom.object().transform().setPosition({0, 2, 0});
  // Clears the speed of the fall, about -2 after 10 steps, which would otherwise jerk at the joint
  // as soon as it holds.
  bottom.setVelocity({});
  top.isKinematic = false;
  top.useGravity = false;
  top.object().addComponent<physics::BoxCollider>().center = {0, 0.5f, 0};
  steps(25);
  EXPECT_NEAR(engine::distance(top.position(), bottom.position()), 1.0f, 0.02f);
  EXPECT_LT(top.position().y, 3.0f);  // pulled down by the bottom's weight

  world().breakJoint(joint);
  EXPECT_FALSE(world().jointIntact(joint));
  steps(25);
  // Without its own gravity the top keeps its speed, while the bottom gains on it by about 0.5 ·
  // 9.81 · 0.25 ≈ 1.2 in these 25 steps.
  EXPECT_GT(engine::distance(top.position(), bottom.position()), 1.1f);
  world().removeJoint(joint);
  EXPECT_FALSE(world().jointIntact(joint));
}

TEST_F(JointTest, BodiesOfOneCollisionGroupPassThroughEachOther) {
  box("Floor", {0, 0, 0}, {10, 1, 10});
  struct Row {
    const char* name;
    bool sameGroup;
    float upperRestsAt;
  };
  // In one group the upper box sinks through the lower one and rests in the same place, at 1;
  // otherwise it stands on top, at 2. Both rows need the floor to stop both boxes whatever their
  // group.
  const Row rows[] = {{"one group", true, 1.0f}, {"groups of their own", false, 2.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine::SceneObject& lower = box("Lower", {0, 1, 0});
    engine::SceneObject& upper = box("Upper", {0, 3, 0});
    auto& a = lower.addComponent<physics::Rigidbody>();
    auto& b = upper.addComponent<physics::Rigidbody>();
    a.collisionGroup = world().newCollisionGroup();
    b.collisionGroup = row.sameGroup ? a.collisionGroup : world().newCollisionGroup();
    steps(150);
    EXPECT_NEAR(upper.transform().position().y, row.upperRestsAt, 0.05f);
    EXPECT_NEAR(lower.transform().position().y, 1.0f, 0.05f);
    lower.destroy();
    upper.destroy();
    steps(1);
  }
}

TEST_F(JointTest, LeavingAGroupStartsCollisions) {
  box("Floor", {0, 0, 0}, {10, 1, 10});
  auto& lower = box("Lower", {0, 1, 0}).addComponent<physics::Rigidbody>();
  engine::SceneObject& upper = box("Upper", {0, 1.6f, 0});  // overlapping the lower box
  auto& b = upper.addComponent<physics::Rigidbody>();
  lower.collisionGroup = b.collisionGroup = world().newCollisionGroup();
  // Without weight the upper box stays at 1.6 for as long as nothing pushes it, so any movement
  // comes from the lower box.
  b.useGravity = false;
  steps(5);
  EXPECT_NEAR(upper.transform().position().y, 1.6f, 1e-4f);
  // 0 takes the body out of the group. The boxes already overlap by 0.4, so the change has to work
  // on a pair that does not newly meet; they are pushed apart towards 2.
  b.collisionGroup = 0;
  steps(20);
  EXPECT_GT(upper.transform().position().y, 1.9f);  // pushed out
}

TEST_F(JointTest, SleepingBodiesWaitUntilWokenOrTouched) {
  box("Floor", {0, 0, 0}, {20, 1, 20});
  const auto crate = [&](const char* name, Vec3 position) -> physics::Rigidbody& {
    return box(name, position).addComponent<physics::Rigidbody>();
  };
  physics::Rigidbody& woken = crate("Woken", {0, 3, 0});
  physics::Rigidbody& touched = crate("Touched", {4, 3, 0});
  physics::Rigidbody& pushed = crate("Pushed", {8, 3, 0});
  // Put to sleep before the first step, in mid-air: the exact 3.0 below shows that not one step of
  // gravity reached them.
  for (physics::Rigidbody* b : {&woken, &touched, &pushed}) b->sleep();
  EXPECT_TRUE(woken.isSleeping());
  steps(20);
  for (physics::Rigidbody* b : {&woken, &touched, &pushed}) {
    EXPECT_TRUE(b->isSleeping());
    EXPECT_EQ(b->position().y, 3.0f);
  }
  woken.wakeUp();
  pushed.addForce({0, 0, 1}, physics::ForceMode::Impulse);
  // Its underside is at 4 and the top of Touched at 3.5. Falling that 0.5 takes about 0.32 s, 16
  // of the 20 steps, which leaves little time for Touched to be knocked below 2.9; a larger gap
  // needs more steps.
  physics::Rigidbody& dropped = crate("Dropped", {4, 4.5f, 0});  // falls onto Touched
  steps(20);
  EXPECT_LT(woken.position().y, 2.9f);
  EXPECT_LT(touched.position().y, 2.9f);
  EXPECT_GT(pushed.position().z, 0.1f);
  EXPECT_FALSE(woken.isSleeping());

  // At rest for two seconds, they fall asleep by themselves.
  steps(250);
  EXPECT_NEAR(woken.position().y, 1.0f, 0.02f);
  EXPECT_NEAR(touched.position().y, 1.0f, 0.02f);
  EXPECT_NEAR(dropped.position().y, 2.0f, 0.02f);
  for (physics::Rigidbody* b : {&woken, &touched, &dropped}) EXPECT_TRUE(b->isSleeping());
}

TEST_F(JointTest, BodyUnderAMovingBodyKeepsItsOwnPose) {
  box("Floor", {0, 0, 0}, {20, 1, 20});
  engine::SceneObject& parent = box("Parent", {0, 3, 0});
  parent.addComponent<physics::Rigidbody>();
  engine::SceneObject& child = box("Child", {5, 6, 0});
  // Keeps the child where it is in the world, at (5, 6, 0), as the heights and the x of 5 below
  // require.
  child.setParent(&parent, true);
  child.addComponent<physics::Rigidbody>();
  steps(25);  // both in free fall
  // About 1.23 for each of the two. If the parent's movement also carried the child, the child
  // would fall twice as far, to about 3.5 rather than 4.8.
  const float fallen = 0.5f * 9.81f * 0.25f;
  EXPECT_NEAR(parent.transform().position().y, 3 - fallen, 0.1f);
  EXPECT_NEAR(child.transform().position().y, 6 - fallen, 0.1f);
  steps(200);
  expectNear(parent.transform().position(), {0, 1, 0}, 0.02f);
  expectNear(child.transform().position(), {5, 1, 0}, 0.02f);
}

}  // namespace
}  // namespace physicstest
