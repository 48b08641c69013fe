// Poses through the hierarchy, the Euler convention and facing rotations.
#include <cmath>

#include "EngineTestSupport.h"

namespace enginetest {
namespace {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
using TransformTest = EngineTest;

::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  // A distance equal to the tolerance passes. A NaN in either vector makes the comparison false,
  // so it is reported as a failure.
  if (engine::distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Largest angle, in degrees, by which the two rotations move the axes apart.
float rotationError(Quat a, Quat b) {
  float worst = 0;
  // Two unit vectors an angle t apart have a distance of 2 sin(t / 2), so t = 2 asin(d / 2). For a
  // quarter turn d is 1.4142, half of it 0.7071, and twice its arcsine 90 degrees. The min keeps a
  // d / 2 rounded above 1 from giving NaN. Comparing turned axes makes q and -q count as equal, as
  // they describe the same rotation.
  for (Vec3 axis : {Vec3::right(), Vec3::up(), Vec3::forward()})
    worst = std::max(worst, 2 * std::asin(std::min(1.0f, engine::distance(a * axis, b * axis) / 2)));
  return worst * engine::kRadToDeg;
}

// Measures the short way round the circle: for 359.5 and 0.5 the difference is 359, and 360 - 359
// gives 1.
float angleApart(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

bool inRange(Vec3 e) {
  // The range includes 0 and excludes 360. Written as a negated condition so that NaN fails as
  // well.
  for (float a : {e.x, e.y, e.z})
    if (!(a >= 0 && a < 360)) return false;
  return true;
}

TEST_F(TransformTest, WorldPoseFollowsTheParent) {
  struct Case {
    const char* name;
    Vec3 parentPosition, parentEuler, parentScale, localPosition, localEuler;
    Vec3 worldPosition, worldForward;
  };
  // First row: (1, 0, 0) is scaled to (2, 0, 0), the yaw of 90 turns it to (0, 0, -2), and adding
  // (1, 2, 3) gives (1, 2, 1). Last row: (0, 0, 2) pitched straight down is (0, -2, 0), which from
  // y = 5 ends at y = 3. Scale, then rotation, then position is the order that has to hold.
  const Case cases[] = {
      {"turned and scaled parent", {1, 2, 3}, {0, 90, 0}, {2, 2, 2}, {1, 0, 0}, {}, {1, 2, 1}, {1, 0, 0}},
      {"uneven scale", {}, {}, {1, 2, 3}, {1, 1, 1}, {}, {1, 2, 3}, {0, 0, 1}},
      {"pitched parent, turned child", {0, 5, 0}, {90, 0, 0}, {1, 1, 1}, {0, 0, 2}, {0, 90, 0}, {0, 3, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& parent = rt.createObject("Parent");
    parent.transform().setLocalPosition(c.parentPosition);
    parent.transform().setLocalEulerAngles(c.parentEuler);
    parent.transform().setLocalScale(c.parentScale);
    SceneObject& child = rt.createObject("Child", &parent);
    child.transform().setLocalPosition(c.localPosition);
    child.transform().setLocalEulerAngles(c.localEuler);
    const engine::Transform& t = child.transform();
    EXPECT_TRUE(near(t.position(), c.worldPosition));
    EXPECT_TRUE(near(t.forward(), c.worldForward));
    // The child's own scale stays 1, so its world scale is just the parent's.
    EXPECT_TRUE(near(t.lossyScale(), c.parentScale));
    EXPECT_TRUE(near(parent.transform().transformPoint(c.localPosition), c.worldPosition));
    EXPECT_TRUE(near(parent.transform().inverseTransformPoint(c.worldPosition), c.localPosition));
    parent.destroy();
  }
}

TEST_F(TransformTest, SettingTheWorldPoseUnderAParentSetsTheLocalPose) {
  SceneObject& parent = rt.createObject("Parent");
  parent.transform().setPosition({1, 10, 0});
  parent.transform().setEulerAngles({0, 90, 0});
  parent.transform().setLocalScale({2, 2, 2});
  SceneObject& grandparent = rt.createObject("Grandparent");
  grandparent.transform().setPosition({0, 10, 0});
  // The parent keeps its world pose when it is attached, so it remains at (1, 10, 0) in the world
  // while its local position becomes (1, 0, 0).
  parent.setParent(&grandparent);
  SceneObject& child = rt.createObject("Child", &parent);

  child.transform().setPosition({1, 10, -4});
  child.transform().setEulerAngles({0, 135, 0});
  // The child is (0, 0, -4) from its parent. Undoing the yaw of 90 gives (4, 0, 0), and dividing
  // by the scale of 2 gives (2, 0, 0). The local yaw is 135 - 90 = 45.
  EXPECT_TRUE(near(child.transform().localPosition(), {2, 0, 0}));
  EXPECT_NEAR(child.transform().localEulerAngles().y, 45, 1e-3);
  EXPECT_TRUE(near(child.transform().position(), {1, 10, -4}));
  EXPECT_NEAR(child.transform().eulerAngles().y, 135, 1e-3);

  // Moving an ancestor carries the child along.
  grandparent.transform().setPosition({0, 11, 0});
  EXPECT_TRUE(near(child.transform().position(), {1, 11, -4}));
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalPose) {
  struct Case {
    bool worldPositionStays;
    Vec3 localPosition, worldPosition, lossyScale;
    float localYaw, worldYaw;
  };
  // Keeping the world pose: the offset (2, 0, 0) lies along the parent's forward, so it becomes
  // (0, 0, 2) and, divided by the scale, (0, 0, 1); yaw 45 - 90 = -45 reads as 315. Keeping the
  // local pose: (3, 0, 0) is scaled to (6, 0, 0) and turned to (0, 0, -6), which from x = 1 gives
  // (1, 0, -6); yaw 45 + 90 = 135.
  const Case cases[] = {
      {true, {0, 0, 1}, {3, 0, 0}, {1, 1, 1}, 315, 45},
      {false, {3, 0, 0}, {1, 0, -6}, {2, 2, 2}, 45, 135},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worldPositionStays ? "world pose stays" : "local pose stays");
    SceneObject& parent = rt.createObject("Parent");
    parent.transform().setPosition({1, 0, 0});
    parent.transform().setEulerAngles({0, 90, 0});
    parent.transform().setLocalScale({2, 2, 2});
    SceneObject& o = rt.createObject("Moved");
    o.transform().setPosition({3, 0, 0});
    o.transform().setEulerAngles({0, 45, 0});

    o.setParent(&parent, c.worldPositionStays);
    EXPECT_EQ(o.parent(), &parent);
    EXPECT_EQ(parent.children(), (std::vector<SceneObject*>{&o}));
    EXPECT_TRUE(near(o.transform().localPosition(), c.localPosition));
    EXPECT_TRUE(near(o.transform().position(), c.worldPosition));
    EXPECT_TRUE(near(o.transform().lossyScale(), c.lossyScale));
    EXPECT_NEAR(o.transform().localEulerAngles().y, c.localYaw, 1e-3);
    EXPECT_NEAR(o.transform().eulerAngles().y, c.worldYaw, 1e-3);

    // Back to the root, keeping the world pose.
    o.setParent(nullptr);
    EXPECT_TRUE(parent.children().empty());
    EXPECT_TRUE(near(o.transform().localPosition(), c.worldPosition));
    EXPECT_TRUE(near(o.transform().localScale(), c.lossyScale));
    EXPECT_NEAR(o.transform().eulerAngles().y, c.worldYaw, 1e-3);
    parent.destroy();
    o.destroy();
  }
}

TEST_F(TransformTest, AnObjectCannotBecomeItsOwnDescendant) {
  SceneObject& a = rt.createObject("A");
  SceneObject& b = rt.createObject("B", &a);
  // Either call would close a loop in the hierarchy. The refusal must come before any link is
  // changed: afterwards A is still a root with B as its one child.
  EXPECT_THROW(a.setParent(&b), engine::EngineError);
  EXPECT_THROW(a.setParent(&a), engine::EngineError);
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(a.children(), (std::vector<SceneObject*>{&b}));
}

TEST(EulerTest, AnglesTurnAboutZThenXThenYAboutTheFixedAxes) {
  struct Case {
    Vec3 euler, in, out;
  };
  // Rows with two angles are chosen so that the opposite order gives another result. For {90, 90,
  // 0}, X first turns forward down and Y leaves it there; Y first would turn forward to the right,
  // and X would leave it there.
  const Case cases[] = {
      {{0, 90, 0}, Vec3::forward(), Vec3::right()},   // positive yaw turns forward to the right
      {{90, 0, 0}, Vec3::forward(), -Vec3::up()},     // positive pitch looks down
      {{0, 0, 90}, Vec3::right(), Vec3::up()},        // positive roll lifts the right side
      {{90, 90, 0}, Vec3::forward(), -Vec3::up()},    // X before Y
      {{0, 90, 90}, Vec3::right(), Vec3::up()},       // Z before Y
      {{90, 0, 90}, Vec3::right(), Vec3::forward()},  // Z before X
      {{90, 90, 90}, Vec3::up(), Vec3::forward()},   {{-90, 0, 0}, Vec3::forward(), Vec3::up()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << c.euler.x << " " << c.euler.y << " " << c.euler.z);
    EXPECT_TRUE(near(Quat::euler(c.euler) * c.in, c.out));
  }
}

TEST(EulerTest, AnglesReadBackEachNormalisedToAFullTurn) {
  struct Case {
    Vec3 in, out;
  };
  // A pitch beyond the vertical comes back folded: 120 about X is the same rotation as pitch 60
  // with yaw and roll both 180. At a pitch of exactly 90 or -90 the row's yaw is returned and the
  // roll reads 0.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},           {{30, 45, 60}, {30, 45, 60}},
      {{-30, 0, 0}, {330, 0, 0}},       {{0, -90, 0}, {0, 270, 0}},
      {{0, 370, -10}, {0, 10, 350}},    {{120, 0, 0}, {60, 180, 180}},
      {{90, 40, 0}, {90, 40, 0}},       {{-90, 40, 0}, {270, 40, 0}},
      {{0, 359.5f, 0}, {0, 359.5f, 0}}, {{0, -0.001f, 0}, {0, 359.999f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << c.in.x << " " << c.in.y << " " << c.in.z);
    const Vec3 e = Quat::euler(c.in).eulerAngles();
    // Checked apart from the values, because angleApart() treats 360 and 0 as equal and would not
    // notice an angle outside the range.
    EXPECT_TRUE(inRange(e));
    EXPECT_LT(angleApart(e.x, c.out.x), 1e-3f) << e.x;
    EXPECT_LT(angleApart(e.y, c.out.y), 1e-3f) << e.y;
    EXPECT_LT(angleApart(e.z, c.out.z), 1e-3f) << e.z;
  }
}

TEST(EulerTest, AnglesReadBackDescribeTheSameRotationNearTheVerticalToo) {
  // The values crowd around 90 and -90, where yaw and roll turn about nearly the same axis and are
  // hard to tell apart.
  const float pitches[] = {-179.5f, -90.2f, -90,    -89.9f, -45,    0,   10,    89.5f,
                           89.8f,   89.95f, 89.99f, 90,     90.05f, 135, 269.9f};
  for (float x : pitches)
    for (float y : {0.0f, 40.0f, 200.0f, 359.0f})
      for (float z : {0.0f, 30.0f, 185.0f}) {
        SCOPED_TRACE(::testing::Message() << "euler " << x << " " << y << " " << z);
        const Quat q = Quat::euler(x, y, z);
        const Vec3 e = q.eulerAngles();
        EXPECT_TRUE(inRange(e));
        // Compares rotations, not angles, since near the vertical several triples describe one
        // rotation: pitch 90 with yaw 40 and roll 30 is the same as pitch 90 with yaw 10 and roll
        // 0.
        EXPECT_LT(rotationError(Quat::euler(e), q), 0.005f);
      }
}

TEST(FacingTest, LookRotationPointsForwardAlongTheDirectionWithUpAsCloseToWorldUpAsPossible) {
  struct Case {
    Vec3 direction;
    bool checkEuler;
    Vec3 euler;
  };
  // Directions need not have unit length. {0, 1, 1} looks 45 degrees up, which is pitch -45 and
  // reads as 315. Straight up and down leave the yaw open, so those rows check the axes and not
  // the angles.
  const Case cases[] = {
      {{0, 0, 1}, true, {0, 0, 0}},    {{1, 0, 0}, true, {0, 90, 0}}, {{0, 0, -1}, true, {0, 180, 0}},
      {{-1, 0, 0}, true, {0, 270, 0}}, {{1, 0, 1}, true, {0, 45, 0}}, {{0, -1, 1}, true, {45, 0, 0}},
      {{0, 1, 1}, true, {315, 0, 0}},  {{3, -4, 5}, false, {}},       {{0, 1, 0}, false, {}},
      {{0, -1, 0}, false, {}},         {{0.001f, -1, 0}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "direction " << c.direction.x << " " << c.direction.y << " " << c.direction.z);
    const Quat q = Quat::lookRotation(c.direction);
    EXPECT_TRUE(near(q * Vec3::forward(), c.direction.normalized()));
    // The right axis stays level, so no roll is added; up never points below the horizon.
    const Vec3 right = q * Vec3::right(), up = q * Vec3::up();
    EXPECT_NEAR(right.y, 0, 1e-4);
    // Looking straight up or down puts the up axis on the horizon, where rounding can take it
    // slightly below 0.
    EXPECT_GE(up.y, -1e-4);
    EXPECT_NEAR(right.length(), 1, 1e-4);
    if (c.checkEuler) {
      const Vec3 e = q.eulerAngles();
      EXPECT_LT(angleApart(e.x, c.euler.x), 1e-3f) << e.x;
      EXPECT_LT(angleApart(e.y, c.euler.y), 1e-3f) << e.y;
      EXPECT_LT(angleApart(e.z, c.euler.z), 1e-3f) << e.z;
    }
  }
  // A zero vector has no direction; the result is then exactly the identity, not NaN.
  EXPECT_EQ(Quat::lookRotation(Vec3::zero()), Quat::identity());
  // A given up is honoured the same way.
  EXPECT_TRUE(near(Quat::lookRotation(Vec3::forward(), Vec3::right()) * Vec3::up(), Vec3::right()));
}

TEST_F(TransformTest, LookAtFacesTheTargetFromUnderATurnedParent) {
  SceneObject& parent = rt.createObject("Parent");
  parent.transform().setEulerAngles({0, 90, 30});
  SceneObject& eye = rt.createObject("Eye", &parent);
  eye.transform().setPosition({1, 1, 1});
  eye.transform().lookAt({4, 1, 5});
  // The world offset to the target is (3, 0, 4) with length 5, hence (0.6, 0, 0.8).
  EXPECT_TRUE(near(eye.transform().forward(), {0.6f, 0, 0.8f}));
  // The parent is rolled by 30 degrees, so a level right axis shows that the local rotation makes
  // up for the parent's.
  EXPECT_NEAR(eye.transform().right().y, 0, 1e-4);
}

}  // namespace
}  // namespace enginetest
