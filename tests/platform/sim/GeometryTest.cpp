// Ray hits on the room's shapes, and the camera's projection.
#include <gtest/gtest.h>

#include <cmath>

#include "SimTestSupport.h"
#include "platform/sim/Camera.h"
#include "platform/sim/Shape.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using sim::Pose;
using sim::Quat;
using sim::Ray;
using sim::Shape;
using sim::ShapeKind;

// Casts rays at single shapes and puts points through the phone camera, and compares both with
// values worked out by hand. The camera works in the sensor's frame, so points of the room first
// go through the inverse of the sensor's pose, and directions come back through its rotation. The
// last test closes the circle: a floor point becomes a pixel, the pixel becomes a ray, and the
// room's raycast has to find the same point again.
Shape shape(ShapeKind kind, Pose pose, Vec3 size) {
  Shape s;
  s.kind = kind;
  s.pose = pose;
  s.size = size;
  return s;
}

// Distance and normal are read only when a hit is expected. A zero normal means that the direction
// is left open, as at the edge of the turned box, where either face may answer; its length is
// still checked.
struct HitCase {
  const char* what;
  Shape shape;
  Ray ray;
  bool hits;
  float distance;
  Vec3 normal;
};

TEST(ShapeHits, EntryDistanceAndNormalOfEachKind) {
  const Pose at5{{0, 0, 5}, {}};
  const Pose turned{{0, 0, 5}, Quat::angleAxis(45, Vec3::up())};
  // A cylinder's axis is its own Y, and 90 degrees about Z lays that along X.
  const Pose lying{{0, 0, 5}, Quat::angleAxis(90, Vec3::forward())};  // cylinder along X
  // The unit box turned by 45 degrees points an edge at the ray, half a diagonal (0.707) before
  // its centre, so the hit comes at about 4.293.
  const float diagonal = 5 - std::sqrt(2.0f) * 0.5f;
  // Sizes are full extents, not half ones: a box 2 deep at z = 5 begins at 4, and the cylinder 4
  // high has its cap at y = 2, which is 3 below a ray starting at y = 5. A ray that starts inside
  // a box counts as a miss.
  const HitCase cases[] = {
      {"box, face on", shape(ShapeKind::Box, at5, {2, 2, 2}), {{0, 0, 0}, {0, 0, 1}}, true, 4, {0, 0, -1}},
      {"box, from above", shape(ShapeKind::Box, at5, {2, 1, 2}), {{0, 3, 5}, {0, -1, 0}}, true, 2.5f, {0, 1, 0}},
      {"box turned 45°, hits its edge", shape(ShapeKind::Box, turned, {1, 1, 1}), {{0, 0, 0}, {0, 0, 1}}, true, diagonal,
       {}},
      {"box, passes beside", shape(ShapeKind::Box, at5, {2, 2, 2}), {{1.5f, 0, 0}, {0, 0, 1}}, false, 0, {}},
      {"box, ray starts inside", shape(ShapeKind::Box, at5, {2, 2, 2}), {{0, 0, 5}, {0, 0, 1}}, false, 0, {}},
      {"box, behind the ray", shape(ShapeKind::Box, at5, {2, 2, 2}), {{0, 0, 0}, {0, 0, -1}}, false, 0, {}},
      {"sphere", shape(ShapeKind::Sphere, at5, {2, 2, 2}), {{0, 0, 0}, {0, 0, 1}}, true, 4, {0, 0, -1}},
      {"ellipsoid, flat side", shape(ShapeKind::Sphere, at5, {4, 1, 4}), {{0, 3, 5}, {0, -1, 0}}, true, 2.5f, {0, 1, 0}},
      {"cylinder, side", shape(ShapeKind::Cylinder, at5, {1, 4, 1}), {{0, 0, 0}, {0, 0, 1}}, true, 4.5f, {0, 0, -1}},
      {"cylinder, cap", shape(ShapeKind::Cylinder, at5, {1, 4, 1}), {{0, 5, 5}, {0, -1, 0}}, true, 3, {0, 1, 0}},
      {"cylinder, beside the cap", shape(ShapeKind::Cylinder, at5, {1, 4, 1}), {{0.6f, 5, 5}, {0, -1, 0}}, false, 0, {}},
      {"cylinder lying along X, end face", shape(ShapeKind::Cylinder, lying, {1, 4, 1}), {{-5, 0, 5}, {1, 0, 0}}, true, 3,
       {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto hit = sim::intersect(c.shape, c.ray, 100);
    // Must be an ASSERT: after a wrong miss the lines below would read an empty result.
    ASSERT_EQ(hit.has_value(), c.hits);
    if (!hit) continue;
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    if (c.normal != Vec3{}) simtest::expectNear(hit->normal, c.normal, 1e-4f);
    EXPECT_NEAR(hit->normal.length(), 1, 1e-4f);
  }
  // The face lies at 4, just past the limit of 3.9.
  EXPECT_FALSE(sim::intersect(shape(ShapeKind::Box, at5, {2, 2, 2}), {{0, 0, 0}, {0, 0, 1}}, 3.9f))
      << "hits beyond the limit count as none";
}

TEST(PhoneCamera, SeesAboutSixtyThreeDegreesAcross) {
  const auto camera = sim::CameraIntrinsics::phone();
  EXPECT_EQ(camera.width, 640);
  EXPECT_EQ(camera.height, 480);
  // Half the width over the focal length gives 2 x atan(320 / 520), about 63.2 degrees.
  EXPECT_GT(camera.horizontalFieldOfView(), 60);
  EXPECT_LT(camera.horizontalFieldOfView(), 65);
}

TEST(PhoneCamera, KnownPointsLandOnTheirPixels) {
  const auto camera = sim::CameraIntrinsics::phone();
  const Vec3 eye{0, 1, 0};
  struct Case {
    const char* what;
    sim::Hold hold;
    Vec3 point;
    Vec2 pixel;
  } cases[] = {
      {"straight ahead", sim::Hold::LandscapeRight, {0, 1, 2}, {320, 240}},
      // 520 px per unit of x / z: (0.5 / 2) × 520 = 130 right, (0.25 / 2) × 520 = 65 up.
      {"landscape: right and up", sim::Hold::LandscapeRight, {0.5f, 1.25f, 2}, {450, 175}},
      // In portrait the picture's top edge faces the screen's right edge: a point to the right
      // lies toward the top of the picture, a point above toward its left.
      {"portrait: to the right", sim::Hold::Portrait, {0.5f, 1, 2}, {320, 110}},
      {"portrait: above", sim::Hold::Portrait, {0, 1.5f, 2}, {190, 240}},
      {"landscape left: upside down", sim::Hold::LandscapeLeft, {0.5f, 1.25f, 2}, {190, 305}},
  };
  // Pixel y grows downward. Portrait turns the offsets: 0.5 to the right is 130 px up, 240 - 130 =
  // 110, and 0.5 above is 130 px left, 320 - 130 = 190. Landscape left reverses both offsets of
  // landscape right: 320 - 130 = 190 and 240 + 65 = 305.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Pose sensor = sim::lookAt(eye, eye + Vec3{0, 0, 1}, c.hold);
    const auto pixel = camera.project(sensor.inverseApply(c.point));
    ASSERT_TRUE(pixel);
    EXPECT_NEAR(pixel->x, c.pixel.x, 1e-3f);
    EXPECT_NEAR(pixel->y, c.pixel.y, 1e-3f);
  }
  EXPECT_FALSE(camera.project({0, 0, -1})) << "points behind the camera land nowhere";
}

TEST(PhoneCamera, TheRayThroughAPixelMeetsTheFloorWhereThePointWas) {
  auto room = simtest::steadyRoom(simtest::bareRoom());
  const auto& camera = room->cameraIntrinsics();
  const Pose sensor = sim::lookAt({0.2f, 1.2f, -1.3f}, {0, 0, 0.2f});
  // The first point is the one looked at and lands in the middle of the picture. The others lie
  // off it to different sides, since the middle alone would not show a wrong scale or sign.
  for (Vec3 floorPoint : {Vec3{0, 0, 0.2f}, Vec3{0.7f, 0, 0.9f}, Vec3{-0.4f, 0, -0.3f}, Vec3{0.1f, 0, 1.6f}}) {
    SCOPED_TRACE(floorPoint.x);
    const auto pixel = camera.project(sensor.inverseApply(floorPoint));
    ASSERT_TRUE(pixel && camera.inImage(*pixel));
    // A direction is only rotated; the sensor's position enters as the origin of the ray instead.
    const Vec3 dir = sensor.applyToDirection(camera.unproject(*pixel)).normalized();
    const auto hit = room->raycast({sensor.position, dir}, 20);
    ASSERT_TRUE(hit);
    simtest::expectNear(hit->point, floorPoint, 0.001f);
  }
}

}  // namespace
