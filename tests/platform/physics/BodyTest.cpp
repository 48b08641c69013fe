/*
 * Runs small scenes of boxes and spheres through fixed steps of 0.02 s and compares the bodies
 * with results worked out by hand. A test places objects through the fixture's helpers, adds a
 * Rigidbody where something should move, and calls steps to let time pass. Game code and
 * simulation share the object's transform: the simulation writes its results there, and a position
 * set there is where the body goes on from. The expected numbers rest on the step length, unit
 * boxes by default and a gravity of 9.81 along -Y, so changing one of these shifts many of them.
 */
#include <cmath>
#include <string>

#include "support/PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::Quat;
using engine::Vec3;

TEST_F(PhysicsTest, DynamicBodyFallsOntoAStaticBoxAndRests) {
  box("Floor", {0, 0, 0}, {10, 1, 10});  // top at 0.5
  engine::SceneObject& crate = box("Crate", {0, 3, 0});
  auto& body = crate.addComponent<physics::Rigidbody>();
  steps(25);  // half a second of free fall
  // The formula gives 3 - 1.23 = 1.77. Stepping is coarser than the formula: if speed is updated
  // before position, 25 steps fall 9.81 · 0.0004 · 325 ≈ 1.28, so the tolerance has to cover about
  // 0.05.
  EXPECT_NEAR(crate.transform().position().y, 3 - 0.5f * 9.81f * 0.25f, 0.1f);
  EXPECT_NEAR(body.velocity().y, -9.81f * 0.5f, 0.1f);
  steps(125);
  // The floor's top at 0.5 plus half the crate's height puts the centre at 1.
  expectNear(crate.transform().position(), {0, 1, 0}, 0.02f);
  expectNear(body.velocity(), {0, 0, 0}, 0.01f);
  EXPECT_LT(engine::angleBetween(crate.transform().rotation(), Quat::identity()), 1.0f);
  EXPECT_EQ(body.position(), crate.transform().position());

  // Put somewhere else by game code, it falls from there.
  crate.transform().setPosition({3, 4, 0});
  // Falling from 4 to 1 takes about 0.78 s, or 39 steps; the rest is for settling. At x = 3 the
  // crate is still above the floor, which reaches to 5.
  steps(100);
  expectNear(crate.transform().position(), {3, 1, 0}, 0.02f);
}

TEST_F(PhysicsTest, RestingBodyFallsWhenItsSupportGoes) {
  engine::SceneObject& floor = box("Floor", {0, 0, 0}, {10, 1, 10});
  engine::SceneObject& shelf = box("Shelf", {0, 1, 0});
  engine::SceneObject& crate = box("Crate", {0, 2.5f, 0});
  crate.addComponent<physics::Rigidbody>();
  steps(200);  // long enough to fall asleep
  // The shelf's top is at 1.5, so the crate's centre rests at 2. This is an ASSERT because the
  // checks after it mean nothing if the crate did not settle there.
  ASSERT_NEAR(crate.transform().position().y, 2.0f, 0.02f);
  // Nothing touches the crate itself here. A sleeping body is not moved, so losing its support has
  // to wake it; it then lands on the floor, with its centre at 1.
  shelf.getComponent<physics::Collider>()->setEnabled(false);
  steps(100);
  EXPECT_NEAR(crate.transform().position().y, 1.0f, 0.02f);
  floor.destroy();
  // 0.2 s of falling is about 0.2, from 1.0 to 0.8, so the limit of 0.9 leaves room on both sides.
  steps(10);
  EXPECT_LT(crate.transform().position().y, 0.9f);
}

TEST_F(PhysicsTest, ChildCollidersMakeOneBody) {
  box("Floor", {0, 0, 0}, {10, 1, 10});
  engine::SceneObject& cart = rt.createObject("Cart");
  cart.transform().setPosition({0, 2, 0});
  cart.addComponent<physics::Rigidbody>();
  for (float x : {-1.0f, 1.0f}) {
    engine::SceneObject& wheel = box("Wheel", {});
    // Parented before it is placed, since the local position counts from the cart. The wheels have
    // no Rigidbody of their own, so their colliders belong to the cart's.
    wheel.setParent(&cart, false);
    wheel.transform().setLocalPosition({x, 0, 0});
  }
  steps(100);
  // Resting on both wheels, level.
  expectNear(cart.transform().position(), {0, 1, 0}, 0.02f);
  EXPECT_LT(engine::angleBetween(cart.transform().rotation(), Quat::identity()), 1.0f);
  physics::RaycastHit hit;
  // The ray at x = 1 comes down on the wheel added second, hence children()[1]. Its centre is at
  // the cart's height of 1, so its top is at 1.5.
  ASSERT_TRUE(physics::raycast(rt, {1, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.object, cart.children()[1]);
  EXPECT_EQ(hit.collider->attachedBody(), cart.getComponent<physics::Rigidbody>());
  EXPECT_NEAR(hit.point.y, 1.5f, 0.02f);
}

TEST_F(PhysicsTest, VelocityAndForces) {
  struct Row {
    const char* name;
    bool stepFirst;  // simulated already when the force is added, or added right after creation
    physics::ForceMode mode;
    Vec3 force;
    float mass;
    Vec3 velocity;  // after one step
  };
  // A force changes the velocity by force / mass · 0.02: 10 / 1 · 0.02 = 0.2, and with mass 4 it
  // is 0.05. An impulse leaves out the time: 3 / 2 = 1.5.
  const Row rows[] = {
      {"force over one step", true, physics::ForceMode::Force, {10, 0, 0}, 1, {0.2f, 0, 0}},
      {"force on a heavier body", true, physics::ForceMode::Force, {10, 0, 0}, 4, {0.05f, 0, 0}},
      {"impulse", true, physics::ForceMode::Impulse, {0, 0, 3}, 2, {0, 0, 1.5f}},
      {"force before the first step", false, physics::ForceMode::Force, {10, 0, 0}, 1, {0.2f, 0, 0}},
      {"impulse before the first step", false, physics::ForceMode::Impulse, {0, 0, 3}, 2, {0, 0, 1.5f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine::SceneObject& ball = sphere("Ball", {}, 0.5f);
    auto& body = ball.addComponent<physics::Rigidbody>();
    body.useGravity = false;
    body.mass = row.mass;
    if (row.stepFirst) steps(1);
    body.addForce(row.force, row.mode);
    steps(1);
    expectNear(body.velocity(), row.velocity, 1e-4f);
    steps(1);  // a force lasts one step, an impulse is not repeated
    expectNear(body.velocity(), row.velocity, 1e-4f);
    // Each row puts its ball at the origin, so the last one must be gone before the next is made,
    // or the two would overlap and push each other.
    ball.destroy();
    steps(1);
  }
}

TEST_F(PhysicsTest, SetVelocityMovesAWeightlessBody) {
  engine::SceneObject& ball = sphere("Ball", {}, 0.5f);
  auto& body = ball.addComponent<physics::Rigidbody>();
  body.useGravity = false;
  body.setVelocity({1, 0, -2});
  EXPECT_EQ(body.velocity(), (Vec3{1, 0, -2}));
  // 50 steps are one second, so the distance covered equals the velocity. The same velocity
  // afterwards shows that nothing slows the body down.
  steps(50);
  expectNear(ball.transform().position(), {1, 0, -2}, 1e-3f);
  expectNear(body.velocity(), {1, 0, -2}, 1e-4f);
}

TEST_F(PhysicsTest, KinematicBodyIsNotSimulatedAndIgnoresForces) {
  engine::SceneObject& lift = box("Lift", {0, 2, 0});
  auto& body = lift.addComponent<physics::Rigidbody>();
  body.isKinematic = true;
  // Given while kinematic, this impulse must be dropped and not saved up: applied after the switch
  // to dynamic, it would throw the lift upwards, and the check for a y below 2 would fail.
  body.addForce({0, 100, 0}, physics::ForceMode::Impulse);
  steps(20);
  expectNear(lift.transform().position(), {0, 2, 0}, 0);
  expectNear(body.velocity(), {0, 0, 0}, 0);

  // Switching to dynamic lets it fall; back to kinematic it stays where it is.
  body.isKinematic = false;
  steps(10);
  const float y = lift.transform().position().y;
  EXPECT_LT(y, 2.0f);
  body.isKinematic = true;
  steps(10);
  // Compared exactly: a kinematic body must not drift at all, nor go on with the speed of its
  // fall.
  EXPECT_EQ(lift.transform().position().y, y);
}

TEST_F(PhysicsTest, KinematicMovesPushDynamicBodies) {
  engine::SceneObject& pusher = box("Pusher", {0, 0, 0});
  auto& kinematic = pusher.addComponent<physics::Rigidbody>();
  kinematic.isKinematic = true;
  // The pusher's face is at 0.5 and the ball's near side at 0.75, so they meet after a move of
  // 0.25, at i = 5.
  engine::SceneObject& ball = sphere("Ball", {1.25f, 0, 0}, 0.5f);
  auto& body = ball.addComponent<physics::Rigidbody>();
  body.useGravity = false;
  steps(1);
  for (int i = 1; i <= 20; ++i) {
    // 0.05 per step is a speed of 2.5. At the end the pusher's face is at 1.5, which puts a ball
    // of radius 0.5 beyond 2.
    kinematic.movePosition({0.05f * i, 0, 0});
    steps(1);
  }
  expectNear(pusher.transform().position(), {1, 0, 0}, 1e-5f);
  EXPECT_GT(ball.transform().position().x, 2.0f);
  EXPECT_GT(body.velocity().x, 1.0f);
}

TEST_F(PhysicsTest, DynamicBodyMoveIsCarriedOutAtTheNextStep) {
  engine::SceneObject& ball = sphere("Ball", {}, 0.5f);
  auto& body = ball.addComponent<physics::Rigidbody>();
  body.useGravity = false;
  body.movePosition({4, 0, 0});
  body.moveRotation(Quat::euler(0, 0, 90));
  // Both moves are still waiting here; the transform changes with the step. Without gravity the
  // step adds no fall to the target, which allows the tight tolerance below.
  EXPECT_EQ(ball.transform().position(), (Vec3{0, 0, 0}));
  steps(1);
  expectNear(ball.transform().position(), {4, 0, 0}, 1e-5f);
  EXPECT_LT(engine::angleBetween(ball.transform().rotation(), Quat::euler(0, 0, 90)), 0.01f);
}

TEST_F(PhysicsTest, RemovingTheBodyLeavesAStaticCollider) {
  engine::SceneObject& crate = box("Crate", {0, 3, 0});
  auto& body = crate.addComponent<physics::Rigidbody>();
  steps(10);
  const float y = crate.transform().position().y;
  EXPECT_LT(y, 3.0f);
  body.destroy();
  steps(10);
  // The height must not change by the smallest amount: without its body the crate is scenery,
  // hanging where the fall had brought it, and rays still find it.
  EXPECT_EQ(crate.transform().position().y, y);
  EXPECT_EQ(crate.getComponent<physics::Collider>()->attachedBody(), nullptr);
  physics::RaycastHit hit;
  EXPECT_TRUE(physics::raycast(rt, {0, 10, 0}, {0, -1, 0}, hit));
}

TEST_F(PhysicsTest, GravityIsTheWorlds) {
  expectNear(world().gravity(), {0, -9.81f, 0}, 1e-6f);
  engine::SceneObject& ball = sphere("Ball", {}, 0.5f);
  auto& body = ball.addComponent<physics::Rigidbody>();
  steps(1);
  // The one step before this gave a y velocity of -9.81 · 0.02 ≈ -0.2. The new gravity has no y
  // part, so that stays, while z gains 10 · 5 · 0.02 = 1.
  world().setGravity({0, 0, 5});
  steps(10);
  EXPECT_NEAR(body.velocity().z, 1.0f, 1e-4f);
  EXPECT_NEAR(body.velocity().y, -9.81f * kStep, 1e-4f);
}

}  // namespace
}  // namespace physicstest
