/*
 * Drives a physics world step by step and compares the text lines collected about trigger overlaps
 * with the exact lines expected. A test places objects through the fixture, changes a pose, a
 * size, an enabled state or a parent, calls steps and then takes the reports. The expectations
 * rely on taking also emptying the list, since leftovers would spoil the next comparison. An
 * overlap is told in two halves, one line per object: enter at first, stay on later steps, exit
 * once apart. Two parameterised suites run a table of shapes and a table of ways to leave through
 * one test body each.
 */
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/PhysicsFixture.h"

namespace physicstest {
namespace {

using Lines = std::vector<std::string>;
using engine::Quat;
using engine::Vec3;

TEST_F(PhysicsTest, TriggerMovingThroughABoxEntersStaysAndExits) {
  engine::SceneObject& zone = box("Zone", {-3, 0, 0}, Vec3::one(), true);
  box("Crate", {0, 0, 0});
  // Rows depend on the ones before: a stay is due only because the previous row already
  // overlapped, so they can't be reordered or run alone. The zone reaches 0.5 to each side, so at
  // x = -0.5 it covers -1 to 0 and is inside the crate, while at 1.5 it begins at 1 and is past
  // it.
  const std::vector<std::pair<float, Lines>> path = {
      {-2.0f, {}},
      {-1.5f, {}},
      {-0.5f, {"Zone enter Crate/BoxCollider", "Crate enter Zone/BoxCollider"}},
      {0.0f, {"Zone stay Crate/BoxCollider", "Crate stay Zone/BoxCollider"}},
      {0.5f, {"Zone stay Crate/BoxCollider", "Crate stay Zone/BoxCollider"}},
      {1.5f, {"Zone exit Crate/BoxCollider", "Crate exit Zone/BoxCollider"}},
      {2.0f, {}},
  };
  for (const auto& [x, expected] : path) {
    zone.transform().setPosition({x, 0, 0});
    steps(1);
    EXPECT_EQ(takeReports(), expected) << "zone at x = " << x;
  }
}

// The world keeps the outcome of a trigger pair while neither object moves: a change of shape
// in place, a body that falls asleep inside and one that wakes and leaves must still be seen.
TEST_F(PhysicsTest, OverlapsFollowShapeChangesInPlaceAndBodiesThatSleepOrWake) {
  engine::SceneObject& zone = box("Zone", {0, 0, 0}, Vec3::one(), true);
  engine::SceneObject& crate = box("Crate", {1.5f, 0, 0});
  steps(1);
  EXPECT_EQ(takeReports(), Lines{});
  // The size is a full extent: 2.5 reaches 1.25 from the zone's centre, into a crate centred at
  // 1.5. Neither transform changes, so the new size alone has to make the world test the pair
  // again.
  zone.getComponent<physics::BoxCollider>()->size = {2.5f, 1, 1};  // grows into the crate
  steps(1);
  EXPECT_EQ(takeReports(), (Lines{"Zone enter Crate/BoxCollider", "Crate enter Zone/BoxCollider"}));
  // The crate now begins at 1.5 - 0.1 = 1.4, beyond the zone's 1.25.
  crate.getComponent<physics::BoxCollider>()->size = {0.2f, 0.2f, 0.2f};  // shrinks away from it
  steps(1);
  EXPECT_EQ(takeReports(), (Lines{"Zone exit Crate/BoxCollider", "Crate exit Zone/BoxCollider"}));

  engine::SceneObject& ball = sphere("Ball", {0, 0, 0}, 0.3f);
  auto& body = ball.addComponent<physics::Rigidbody>();
  // Without gravity the velocity set further down is the only thing that moves the ball.
  body.useGravity = false;
  body.sleep();
  steps(3);
  EXPECT_TRUE(body.isSleeping());
  // Three steps give one enter and two stays, so a sleeping body still counts as inside. This
  // reads the list without emptying it, hence the separate take that follows.
  EXPECT_EQ(std::count(reports.begin(), reports.end(), "Zone stay Ball/SphereCollider"), 2);
  takeReports();
  // To leave, the ball has to travel more than 0.5 (half the zone's depth) + 0.3 (its radius) =
  // 0.8 along z in one step.
  body.setVelocity({0, 0, 50});  // wakes it: out of the zone within the step
  steps(1);
  EXPECT_EQ(takeReports(), (Lines{"Zone exit Ball/SphereCollider", "Ball exit Zone/BoxCollider"}));
}

// Each case has the bounding boxes overlapping in both poses, so only the narrow phase tells them apart.
struct ShapeCase {
  const char* name;
  // A plain function pointer that gets the fixture as an argument, because the table of cases is
  // built before a fixture exists.
  engine::SceneObject& (*makeMover)(PhysicsTest&);  // "Mover", a trigger
  engine::SceneObject& (*makeOther)(PhysicsTest&);  // "Other", at the origin
  Vec3 apart;
  Vec3 overlapping;
  Quat rotation = Quat::identity();
  friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

// Joins the physics fixture with a ShapeCase parameter, so the body can hand *this to the case's
// two factories.
class TriggerShapes : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(TriggerShapes, NarrowPhaseDecidesOverlap) {
  const ShapeCase& c = GetParam();
  engine::SceneObject& mover = c.makeMover(*this);
  c.makeOther(*this);
  mover.transform().setRotation(c.rotation);
  // The overlapping pose comes twice, so the stay has to be reported on a step in which nothing
  // moved.
  const std::vector<std::pair<Vec3, Lines>> path = {
      {c.apart, {}},
      {c.overlapping, {"Mover enter Other", "Other enter Mover"}},
      {c.overlapping, {"Mover stay Other", "Other stay Mover"}},
      {c.apart, {"Mover exit Other", "Other exit Mover"}},
  };
  for (const auto& [position, expected] : path) {
    mover.transform().setPosition(position);
    steps(1);
    Lines seen = takeReports();
    // Cuts from the slash to the end: "Mover enter Other/BoxCollider" becomes "Mover enter Other".
    // A line without a slash would make erase throw.
    for (std::string& line : seen) line.erase(line.find('/'));  // the shape types vary by case
    EXPECT_EQ(seen, expected) << "mover at " << position.x << ", " << position.y;
  }
}

using Make = engine::SceneObject& (*)(PhysicsTest&);
// The return type has to be spelled out: a lambda left to deduce it would return the object by
// value and not convert to Make. The mover starts at the origin, on top of the other object, but
// the test moves it before the first step.
constexpr Make triggerBox = [](PhysicsTest& t) -> engine::SceneObject& {
  return t.box("Mover", {}, Vec3::one(), true);
};
constexpr Make triggerSphere = [](PhysicsTest& t) -> engine::SceneObject& { return t.sphere("Mover", {}, 0.5f, true); };
// The height of 2 includes the round ends, so the inner segment reaches 1 - 0.25 = 0.75 from the
// centre along X.
constexpr Make triggerCapsule = [](PhysicsTest& t) -> engine::SceneObject& {
  return t.capsule("Mover", {}, 0.25f, 2.0f, physics::CapsuleDirection::X, true);
};
constexpr Make solidBox = [](PhysicsTest& t) -> engine::SceneObject& { return t.box("Other", {}); };
constexpr Make otherTriggerSphere = [](PhysicsTest& t) -> engine::SceneObject& {
  return t.sphere("Other", {}, 0.5f, true);
};

// With boxes reaching 0.5 from their centre: the sphere at (0.9, 0.9) is 0.57 from the corner,
// over its radius of 0.5. The two spheres at (0.75, 0.75) are 1.06 apart, over 1. The capsule's
// segment ends at (0.7, 0.7), 0.28 from the edge, over 0.25. The turned box reaches 0.71 along x,
// so at 1.1 it overlaps (0.71 + 0.5 = 1.21), which it would not do unturned.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerShapes,
    ::testing::Values(
        ShapeCase{"SphereNearBoxCorner", triggerSphere, solidBox, {0.9f, 0.9f, 0}, {0.8f, 0, 0}},
        ShapeCase{"TriggerSphereAndTriggerSphere", triggerSphere, otherTriggerSphere, {0.75f, 0.75f, 0}, {0.95f, 0, 0}},
        ShapeCase{"CapsuleEndNearBoxEdge", triggerCapsule, solidBox, {1.45f, 0.7f, 0}, {0, 0.7f, 0}},
        ShapeCase{
            "TurnedBoxNearBoxCorner", triggerBox, solidBox, {1.0f, 1.0f, 0}, {1.1f, 0, 0}, Quat::euler(0, 0, 45)}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST_F(PhysicsTest, SolidCollidersWithoutTriggerAreNotReported) {
  box("A", {0, 0, 0});
  box("B", {0.5f, 0, 0});
  // Two steps, so that neither an enter nor a later stay could go unnoticed.
  steps(2);
  EXPECT_EQ(takeReports(), Lines{});
}

// Ways a collider leaves the world while overlapping; `back` brings it back when that is possible.
using Obj = engine::SceneObject;
// The two actions get both objects and use the one they need. The cases that destroy something
// pass nullptr for the way back, which makes an empty std::function that the test checks for.
struct LeaveCase {
  const char* name;
  std::function<void(engine::SceneObject& zone, engine::SceneObject& crate)> leave;
  std::function<void(engine::SceneObject& zone, engine::SceneObject& crate)> back;
  friend void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }
};

class LeavingTheWorld : public PhysicsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTheWorld, DropsOverlapWithoutExit) {
  const LeaveCase& c = GetParam();
  engine::SceneObject& zone = box("Zone", {}, Vec3::one(), true);
  engine::SceneObject& crate = box("Crate", {0.5f, 0, 0});
  steps(2);
  // Two steps times two halves. An assertion, because the silence checked below would prove
  // nothing if there had been no overlap to drop.
  ASSERT_EQ(takeReports().size(), 4u);  // entry, then stay
  // After a case that destroys something, the test ends without using either reference again.
  c.leave(zone, crate);
  steps(3);
  EXPECT_EQ(takeReports(), Lines{});
  if (!c.back) return;
  c.back(zone, crate);
  // An enter and not a stay is due here, which shows that the old overlap was forgotten while the
  // collider was away.
  steps(1);
  Lines seen = takeReports();
  std::sort(seen.begin(), seen.end());  // which half comes first follows the new registration
  EXPECT_EQ(seen, (Lines{"Crate enter Zone/BoxCollider", "Zone enter Crate/BoxCollider"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeavingTheWorld,
    ::testing::Values(LeaveCase{"TriggerObjectRemoved", [](Obj& zone, Obj&) { zone.destroy(); }, nullptr},
                      LeaveCase{"OtherObjectRemoved", [](Obj&, Obj& crate) { crate.destroy(); }, nullptr},
                      LeaveCase{"TriggerComponentRemoved",
                                [](Obj& zone, Obj&) { zone.getComponent<physics::Collider>()->destroy(); }, nullptr},
                      LeaveCase{"TriggerDeactivated", [](Obj& zone, Obj&) { zone.setActive(false); },
                                [](Obj& zone, Obj&) { zone.setActive(true); }},
                      LeaveCase{"OtherDisabled",
                                [](Obj&, Obj& crate) { crate.getComponent<physics::Collider>()->setEnabled(false); },
                                [](Obj&, Obj& crate) { crate.getComponent<physics::Collider>()->setEnabled(true); }},
                      LeaveCase{"ParentDeactivated",
                                [](Obj&, Obj& crate) {
                                  // The crate's own active flag is never touched: it goes under a
                                  // holder that is still active, and switching the holder off is
                                  // what takes it out. The way back finds the holder through
                                  // parent().
                                  engine::SceneObject& holder = crate.runtime().createObject("Holder");
                                  crate.setParent(&holder);
                                  holder.setActive(false);
                                },
                                [](Obj&, Obj& crate) { crate.parent()->setActive(true); }}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return info.param.name; });

TEST_F(PhysicsTest, ObjectRemovedByAnEntryHandlerIsReportedNoMore) {
  engine::SceneObject& zone = box("Zone", {}, Vec3::one(), true);
  box("Car", {0.5f, 0, 0});
  // Destroys the other object while the reports of the same step are still being handed out.
  zone.getComponent<TriggerRecorder>()->onEnter = [](engine::Component& other) { other.object().destroy(); };
  steps(3);
  // The car's own half of the entry is not sent once it is removed, and it never leaves.
  EXPECT_EQ(takeReports(), Lines{"Zone enter Car/BoxCollider"});
}

TEST_F(PhysicsTest, ReportsGoToEveryComponentWithTheOtherCollider) {
  engine::SceneObject& zone = box("Zone", {}, Vec3::one(), true);
  // A second recorder on the same object, pointed at the shared list so that its line is seen too.
  zone.addComponent<TriggerRecorder>().out = &reports;
  engine::SceneObject& car = sphere("Car", {0.5f, 0, 0}, 0.25f);
  physics::Collider* carCollider = car.getComponent<physics::Collider>();
  engine::Component* seen = nullptr;
  zone.getComponent<TriggerRecorder>()->onEnter = [&](engine::Component& other) { seen = &other; };
  steps(1);
  // Both of the zone's recorders are told before the car's, so the order is by object first.
  EXPECT_EQ(takeReports(),
            (Lines{"Zone enter Car/SphereCollider", "Zone enter Car/SphereCollider", "Car enter Zone/BoxCollider"}));
  // The argument is the very collider that overlaps, not some other component of the car.
  EXPECT_EQ(seen, carCollider);
}

TEST_F(PhysicsTest, ReportsFollowRegistrationOrder) {
  box("ZoneA", {}, Vec3::one(), true);
  engine::SceneObject& zoneB = box("ZoneB", {}, Vec3::one(), true);
  box("Car", {0.25f, 0, 0});
  // There is no step between the two calls, so the switch itself must renew the registration. The
  // order becomes ZoneA, Car, ZoneB, and the pairs follow it: ZoneA-Car, ZoneA-ZoneB, Car-ZoneB,
  // the earlier object speaking first in each.
  zoneB.getComponent<physics::Collider>()->setEnabled(false);
  zoneB.getComponent<physics::Collider>()->setEnabled(true);  // now registered after the car
  steps(1);
  EXPECT_EQ(takeReports(),
            (Lines{"ZoneA enter Car/BoxCollider", "Car enter ZoneA/BoxCollider", "ZoneA enter ZoneB/BoxCollider",
                   "ZoneB enter ZoneA/BoxCollider", "Car enter ZoneB/BoxCollider", "ZoneB enter Car/BoxCollider"}));
}

TEST_F(PhysicsTest, KinematicMoveIsCarriedOutAtTheNextStepAndReportedThere) {
  box("Zone", {}, Vec3::one(), true);
  engine::SceneObject& car = box("Car", {-3, 0, 0}, {0.5f, 0.5f, 0.5f});
  auto& body = car.addComponent<physics::Rigidbody>();
  body.isKinematic = true;
  steps(1);
  body.movePosition({0, 0, 0});
  body.moveRotation(Quat::euler(0, 90, 0));
  // Tolerance 0: the requested move must not show at all before the step.
  expectNear(car.transform().position(), {-3, 0, 0}, 0);
  steps(1);
  expectNear(car.transform().position(), {0, 0, 0}, 1e-6f);
  EXPECT_LT(engine::angleBetween(car.transform().rotation(), Quat::euler(0, 90, 0)), 0.01f);
  EXPECT_EQ(takeReports(), (Lines{"Zone enter Car/BoxCollider", "Car enter Zone/BoxCollider"}));
}

TEST_F(PhysicsTest, DynamicBodyFallsThroughATriggerWithoutTouchingIt) {
  // The zone spans y from -0.5 to 0.5. The crate's centre starts at 2 and reaches 0.25 down, so it
  // enters below 0.75 and is out below -0.75.
  box("Zone", {0, 0, 0}, {4, 1, 4}, true);
  engine::SceneObject& crate = box("Crate", {0, 2, 0}, {0.5f, 0.5f, 0.5f});
  crate.addComponent<physics::Rigidbody>();
  Lines phases;
  for (int i = 0; i < 100; ++i) {
    steps(1);
    // Keeps the zone's half and folds repeated lines into one, so the result does not depend on
    // how many steps the crate spends inside.
    for (const std::string& line : takeReports())
      if (line.rfind("Zone ", 0) == 0 && (phases.empty() || phases.back() != line)) phases.push_back(line);
  }
  EXPECT_EQ(phases,
            (Lines{"Zone enter Crate/BoxCollider", "Zone stay Crate/BoxCollider", "Zone exit Crate/BoxCollider"}));
  // Had the zone held it up, the crate would have come to rest near y = 0.75.
  EXPECT_LT(crate.transform().position().y, -1.0f);
}

}  // namespace
}  // namespace physicstest
