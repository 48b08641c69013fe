/*
 * Asks the physics world questions without relying on simulation: which box a ray meets first, how
 * layers and masks narrow that down, what bounds a collider has, and what scene data turns into.
 * No test here calls steps, so the answers must come from the scene as it stands at the moment of
 * the call. Layer names are turned into numbers, numbers into bits, and bits are joined into the
 * mask a ray takes. Expected hits follow from the boxes' faces, half a unit from the centre unless
 * a size is given.
 */
#include <limits>
#include <string>

#include "platform/engine/SceneData.h"
#include "support/PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::Quat;
using engine::Vec3;

// A ray length without limit, needed where a mask is passed, because the length comes before it.
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Layers, NamesAndNumbers) {
  EXPECT_EQ(physics::layerFromName("Default"), 0);
  EXPECT_EQ(physics::layerFromName("UI"), 5);
  EXPECT_EQ(physics::layerFromName("Car"), 11);
  EXPECT_EQ(physics::layerFromName("ARPlane"), 21);
  EXPECT_EQ(physics::layerFromName("Nowhere"), -1);
  EXPECT_EQ(physics::layerFromName(""), -1);
  EXPECT_EQ(physics::layerName(11), "Car");
  EXPECT_EQ(physics::layerName(3), "");
  EXPECT_EQ(physics::layerName(32), "");
  // 1 shifted left by 21. The bit of layer 31 is the sign bit of an int, so a mask holding it is
  // negative: test masks with &, not with > 0.
  EXPECT_EQ(physics::layerBit(21), 2097152);
  EXPECT_EQ(physics::layerBit(31), std::numeric_limits<int>::min());

  physics::setLayerName(9, "Debris");
  EXPECT_EQ(physics::layerFromName("Debris"), 9);
  // The names belong to no world or fixture, so a changed one would stay for other tests in the
  // same process; the name is therefore taken back.
  physics::setLayerName(9, "");
  EXPECT_EQ(physics::layerFromName("Debris"), -1);
  // Naming a number past 31 throws, while reading the name of 32 above does not.
  EXPECT_THROW(physics::setLayerName(32, "Beyond"), engine::EngineError);
}

// Three boxes in a row along +X: Near (layer 0) at 2, Car (layer 11) at 5, Plane (layer 21) at 8.
class Raycasts : public PhysicsTest {
 public:
  // The near faces are at 1.5, 4.5 and 7.5 along X, the numbers that the lengths and distances
  // below are built on.
  Raycasts() {
    box("Near", {2, 0, 0});
    box("Car", {5, 0, 0}).setLayer(11);
    box("Plane", {8, 0, 0}).setLayer(21);
  }
  // Looks from the origin along +X. A miss becomes the word "none", so tables can expect it like
  // any name; no box may be called that.
  std::string nameHit(float maxDistance, int mask) {
    physics::RaycastHit hit;
    if (!physics::raycast(rt, {0, 0, 0}, {1, 0, 0}, hit, maxDistance, mask)) return "none";
    return hit.object->name();
  }
};

TEST_F(Raycasts, NearestHitWithPointNormalDistanceAndCollider) {
  physics::RaycastHit hit;
  ASSERT_TRUE(physics::raycast(rt, {0, 0.2f, 0.1f}, {2, 0, 0}, hit));  // direction need not be unit length
  EXPECT_EQ(hit.object->name(), "Near");
  EXPECT_EQ(hit.collider, hit.object->getComponent<physics::Collider>());
  expectNear(hit.point, {1.5f, 0.2f, 0.1f}, 1e-3f);
  expectNear(hit.normal, {-1, 0, 0}, 1e-3f);
  // Measured in world units and not in lengths of the direction: with the direction of 2 given
  // above it is still 1.5, not 0.75.
  EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);

  ASSERT_TRUE(physics::raycast(rt, {20, 0, 0}, {-1, 0, 0}, hit));
  EXPECT_EQ(hit.object->name(), "Plane");
  // Coming from the other side, the ray meets the far face of Plane at 8.5, and 20 - 8.5 = 11.5.
  EXPECT_NEAR(hit.distance, 11.5f, 1e-3f);
  EXPECT_FALSE(physics::raycast(rt, {0, 0, 0}, {0, 1, 0}, hit));
  // A direction of zero length counts as a miss and is not an error.
  EXPECT_FALSE(physics::raycast(rt, {0, 0, 0}, {0, 0, 0}, hit));
}

TEST_F(Raycasts, LayerMaskAndLength) {
  struct Row {
    float maxDistance;
    int mask;
    const char* expected;
  };
  const int car = physics::layerBit(physics::layerFromName("Car"));
  const int plane = physics::layerBit(21);
  // A box outside the mask does not block the ray: Near stands in front, yet the mask for Car
  // reaches Car. With two layers in the mask the nearer box wins. The lengths sit just short of
  // and just past the faces at 1.5 and 4.5.
  for (const Row& row : {
           Row{kInf, physics::kAllLayers, "Near"},
           Row{kInf, car, "Car"},
           Row{kInf, plane, "Plane"},
           Row{kInf, car | plane, "Car"},
           Row{kInf, physics::layerBit(5), "none"},
           Row{kInf, 0, "none"},
           Row{1.4f, physics::kAllLayers, "none"},
           Row{1.6f, physics::kAllLayers, "Near"},
           Row{4.4f, car, "none"},
           Row{4.6f, car, "Car"},
       })
    EXPECT_EQ(nameHit(row.maxDistance, row.mask), row.expected) << row.maxDistance << " mask " << row.mask;
}

TEST_F(Raycasts, TriggersAreHitUnlessTheWorldSaysOtherwise) {
  // Half a unit thick around x = 1, the zone begins at 0.75, in front of Near. With triggers left
  // out the ray must go on through it and not end there.
  box("Zone", {1, 0, 0}, {0.5f, 4, 4}, true);
  EXPECT_TRUE(world().queriesHitTriggers());
  EXPECT_EQ(nameHit(kInf, physics::kAllLayers), "Zone");
  world().setQueriesHitTriggers(false);
  EXPECT_EQ(nameHit(kInf, physics::kAllLayers), "Near");
}

TEST_F(Raycasts, SeesTheSceneAsItIsNow) {
  rt.find("Near")->getComponent<physics::Collider>()->setEnabled(false);
  EXPECT_EQ(nameHit(kInf, physics::kAllLayers), "Car");
  // A query has to take up transforms changed since the last step; with the old position it would
  // still report Car.
  rt.find("Car")->transform().setPosition({5, 3, 0});  // moved by game code, no physics step yet
  EXPECT_EQ(nameHit(kInf, physics::kAllLayers), "Plane");
  // The box must be out of queries as soon as it is destroyed, and one made afterwards must be in
  // them, both without a step between.
  rt.find("Plane")->destroy();
  EXPECT_EQ(nameHit(kInf, physics::kAllLayers), "none");
  box("Late", {3, 0, 0});
  EXPECT_EQ(nameHit(kInf, physics::kAllLayers), "Late");
}

TEST_F(PhysicsTest, RayDownOntoAScaledFloor) {
  engine::SceneObject& floor = box("Floor", {0, 0, 0}, {1, 0.1f, 1});
  // Scaled after it was made, the floor reaches 5 each way and its top stays at 0.05. The ray at
  // (3, -4) would miss the unscaled floor, and the one at x = 6 misses this one.
  floor.transform().setLocalScale({10, 1, 10});
  floor.setLayer(21);
  physics::RaycastHit hit;
  ASSERT_TRUE(physics::raycast(rt, {3, 5, -4}, {0, -1, 0}, hit, kInf, physics::layerBit(21)));
  expectNear(hit.point, {3, 0.05f, -4}, 1e-3f);
  expectNear(hit.normal, {0, 1, 0}, 1e-3f);
  EXPECT_FALSE(physics::raycast(rt, {6, 5, 0}, {0, -1, 0}, hit));
}

TEST_F(PhysicsTest, BoundsFollowShapeScaleAndRotation) {
  struct Row {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing and get the
    // fixture as an argument. The helpers they call through it must be public.
    engine::SceneObject& (*make)(PhysicsTest&);
    Vec3 scale;
    Quat rotation;
    Vec3 center;
    Vec3 size;
  };
  // Bounds are those of the turned and scaled shape along the world's axes. The box of 2 × 1 × 1
  // turned by 90 degrees about Y swaps X and Z and becomes 1 × 1 × 2.
  const Row rows[] = {
      {"box turned",
       [](PhysicsTest& t) -> engine::SceneObject& {
         return t.box("B", {1, 2, 3}, {2, 1, 1});
       },
       Vec3::one(),
       Quat::euler(0, 90, 0),
       {1, 2, 3},
       {1, 1, 2}},
      {"box scaled",
       [](PhysicsTest& t) -> engine::SceneObject& {
         engine::SceneObject& o = t.box("B", {0, 0, 0}, {1, 2, 1});
         // The offset is scaled as well: 0.5 · 2 puts the centre at 1. The z scale of -3 counts by
         // its amount, so the depth is 3 and not negative.
         o.getComponent<physics::BoxCollider>()->center = {0, 0.5f, 0};
         return o;
       },
       {2, 2, -3},
       Quat::identity(),
       {0, 1, 0},
       {2, 4, 3}},
      {"sphere takes the largest scale",
       [](PhysicsTest& t) -> engine::SceneObject& { return t.sphere("S", {}, 0.5f); },
       {1, 3, 2},
       Quat::identity(),
       {0, 0, 0},
       {3, 3, 3}},
      {"capsule along Z, height with its caps",
       [](PhysicsTest& t) -> engine::SceneObject& { return t.capsule("C", {}, 0.5f, 3, physics::CapsuleDirection::Z); },
       Vec3::one(),
       Quat::identity(),
       {0, 0, 0},
       {1, 1, 3}},
      {"capsule scaled along its axis",
       [](PhysicsTest& t) -> engine::SceneObject& { return t.capsule("C", {}, 0.5f, 2, physics::CapsuleDirection::Y); },
       {1, 2, 1},
       Quat::identity(),
       {0, 0, 0},
       {1, 4, 1}},
      {"capsule shorter than its caps is a ball",
       [](PhysicsTest& t) -> engine::SceneObject& {
         // The height includes both caps, so it cannot be less than twice the radius: 0.5 is
         // raised to 1, the same in all directions.
         return t.capsule("C", {}, 0.5f, 0.5f, physics::CapsuleDirection::X);
       },
       Vec3::one(),
       Quat::identity(),
       {0, 0, 0},
       {1, 1, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine::SceneObject& o = row.make(*this);
    o.transform().setLocalScale(row.scale);
    o.transform().setRotation(row.rotation);
    // Read right after scaling and turning, so bounds must come from the present transform and not
    // from a stored value.
    const physics::Bounds b = o.getComponent<physics::Collider>()->bounds();
    expectNear(b.center(), row.center, 1e-4f);
    expectNear(b.size(), row.size, 1e-4f);
    o.destroy();
  }
}

TEST_F(PhysicsTest, ComponentsAndFieldsFromData) {
  // Field names in the data match the component's members. A capsule's direction may be given as a
  // letter or as a number, where 0 is X.
  rt.sceneData().buildFromText(R"([
    {"name": "Zone",
     "components": [{"type": "BoxCollider", "center": [0, 1, 0], "size": [2, 3, 4], "isTrigger": true}]},
    {"name": "Ball", "components": [{"type": "SphereCollider", "radius": 0.25},
                                    {"type": "Rigidbody", "mass": 3, "useGravity": false, "isKinematic": true}]},
    {"name": "Bone", "components": [{"type": "CapsuleCollider", "radius": 0.1, "height": 1, "direction": "Z"},
                                    {"type": "CapsuleCollider", "direction": 0}]}
  ])",
                               nullptr, "physics test");
  auto* zone = rt.find("Zone")->getComponent<physics::BoxCollider>();
  EXPECT_EQ(zone->center, (Vec3{0, 1, 0}));
  EXPECT_EQ(zone->size, (Vec3{2, 3, 4}));
  EXPECT_TRUE(zone->isTrigger);
  EXPECT_EQ(rt.find("Ball")->getComponent<physics::SphereCollider>()->radius, 0.25f);
  auto* body = rt.find("Ball")->getComponent<physics::Rigidbody>();
  EXPECT_EQ(body->mass, 3.0f);
  EXPECT_FALSE(body->useGravity);
  EXPECT_TRUE(body->isKinematic);
  // The object has two colliders of one type; they must come back in the order of the data, or the
  // checks below would look at the wrong one.
  auto capsules = rt.find("Bone")->getComponents<physics::CapsuleCollider>();
  ASSERT_EQ(capsules.size(), 2u);
  EXPECT_EQ(capsules[0]->direction, physics::CapsuleDirection::Z);
  EXPECT_EQ(capsules[0]->height, 1.0f);
  EXPECT_EQ(capsules[1]->direction, physics::CapsuleDirection::X);

  // A field the component does not have, here a radius on a box, stops the build with an error, so
  // a misspelt name in the data does not go unnoticed.
  EXPECT_THROW(
      rt.sceneData().buildFromText(R"([{"name": "Bad", "components": [{"type": "BoxCollider", "radius": 1}]}])",
                                   nullptr, "physics test"),
      engine::EngineError);
}

}  // namespace
}  // namespace physicstest
