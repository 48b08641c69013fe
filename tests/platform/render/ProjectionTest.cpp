/*
 * Checks that the camera arithmetic in CameraView and the pictures the renderer draws agree. One
 * test draws small markers and looks for them where worldToPixel puts them, one sends pixels out
 * as rays to the floor and back without drawing, and one compares depths read from a target with
 * depths worked out from such rays. Pixel coordinates are continuous and y grows upwards from the
 * bottom row, so rows read top first are turned round before they are compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>

#include "GlTestSupport.h"
#include "platform/engine/Error.h"
#include "platform/render/CameraView.h"
#include "platform/render/FrameTarget.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using render::CameraIntrinsics;
using render::CameraView;
using render::MeshShape;
using rendertest::renderer;

using ProjectionGl = rendertest::GlTest;

TEST_F(ProjectionGl, AMarkerIsDrawnOnThePixelItsPointProjectsTo) {
  const CameraView views[] = {
      rendertest::roomCamera(320, 240),
      // Explicit intrinsics with the principal point off centre, camera rolled.
      {{-40, 90, -120}, engine::Quat::euler(30, 15, 10), {260, 250, 150, 130, 320, 240}, 1, 3000},
  };
  const Vec3 points[] = {{0, 0, 60}, {-60, 0, 20}, {70, 30, 150}, {0, 10, -40}};
  render::OffscreenTarget target(320, 240, render::OffscreenTarget::Contents::Color);
  for (const CameraView& view : views) {
    for (const Vec3 point : points) {
      const auto expected = view.worldToPixel(point);
      ASSERT_TRUE(expected);
      for (const bool flipRows : {false, true}) {
        render::Scene3D scene;
        // The marker is unlit, so its red stays full and the threshold of 128 picks out its disc.
        // Off the axis a sphere is seen as an ellipse whose middle lies slightly beside the
        // projected centre; the small radius keeps that within the quarter pixel allowed.
        scene.items.push_back(rendertest::item(MeshShape::sphere(5, 32), point, rendertest::unlit({1, 0, 0, 1})));
        renderer().draw(target, view, scene, {.flipRows = flipRows});
        const auto found =
            rendertest::centroid(rendertest::readBack(target), [](render::Color32 c) { return c.r > 128; });
        ASSERT_TRUE(found) << "marker at " << point.x << ", " << point.y << ", " << point.z;
        const float expectedRow = flipRows ? 240 - expected->y : expected->y;
        EXPECT_NEAR(found->x, expected->x, 0.25f);
        EXPECT_NEAR(found->y, expectedRow, 0.25f) << (flipRows ? "rows flipped" : "bottom row first");
      }
    }
  }
}

TEST(Projection, TheRayThroughAPixelMeetsTheFloorWhereThatPixelLooks) {
  // Looking straight down from 200 units, image up along +Z: pixel (cx + fx X / h, cy + fy Z / h)
  // sees the floor point (X, 0, Z).
  const float h = 200;
  const CameraIntrinsics k{500, 520, 321.5f, 238.25f, 640, 480};
  const CameraView down{{0, h, 0}, engine::Quat::lookRotation({0, -1, 0}, {0, 0, 1}), k, 1, 1000};
  // The y of these floor points stands for world Z. For (55.5, -20) the pixel is 321.5 + 500 *
  // 55.5 / 200 = 460.25 across and 238.25 - 520 * 20 / 200 = 186.25 up.
  for (const Vec2 floor : {Vec2{0, 0}, Vec2{55.5f, -20}, Vec2{-120, 80}, Vec2{1, 1}}) {
    const Vec2 pixel{k.cx + k.fx * floor.x / h, k.cy + k.fy * floor.y / h};
    const render::Ray ray = down.pixelToRay(pixel);
    ASSERT_LT(ray.direction.y, 0);
    const Vec3 hit = ray.at(-ray.origin.y / ray.direction.y);
    EXPECT_NEAR(hit.x, floor.x, 0.1f) << "within a millimetre";
    EXPECT_NEAR(hit.z, floor.y, 0.1f);
  }
  // And from an oblique camera, the floor point under a pixel projects back onto it.
  const CameraView room = rendertest::roomCamera();
  // All three pixels must look below the horizon, since the loop divides by direction.y without
  // testing it.
  for (const Vec2 pixel : {Vec2{320, 100}, Vec2{10.5f, 3.5f}, Vec2{600, 200}}) {
    const render::Ray ray = room.pixelToRay(pixel);
    const Vec3 hit = ray.at(-ray.origin.y / ray.direction.y);
    const auto back = room.worldToPixel(hit);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, pixel.x, 1e-3f);
    EXPECT_NEAR(back->y, pixel.y, 1e-3f);
  }
}

TEST_F(ProjectionGl, TheDepthImageHoldsTheDistanceAlongTheViewAxis) {
  const CameraView view = rendertest::roomCamera(320, 240);
  render::Scene3D scene;
  scene.items.push_back(
      rendertest::item(MeshShape::plane({400, 400}), {0, 0, 100}, rendertest::unlit({0.5f, 0.5f, 0.5f, 1})));
  scene.items.push_back(rendertest::item(MeshShape::box({40, 40, 40}), {0, 20, 60}, rendertest::unlit({1, 0, 0, 1})));
  render::OffscreenTarget target(320, 240);
  renderer().draw(target, view, scene);
  render::DepthImage depth;
  target.readDepth(depth);
  ASSERT_EQ(depth.width, 320);
  const rendertest::Picture picture = rendertest::readBack(target);
  int floorPixels = 0, boxPixels = 0;
  for (int y = 2; y < 240; y += 13) {
    for (int x = 3; x < 320; x += 17) {
      const Vec2 centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      const render::Ray ray = view.pixelToRay(centre);
      const float read = depth.at(x, y);
      if (rendertest::near(picture.at(x, y), 255, 0, 0)) {
        // On the box: the read depth puts the pixel's point on one of its faces.
        const Vec3 p = view.pixelToWorld(centre, read);
        // How far the point lies beyond each pair of faces; the largest value is 0 on the surface,
        // negative inside and positive outside. For the box centred at (0, 20, 60) the point (20,
        // 10, 60) gives max(0, -10, -20) = 0.
        const float face = std::max({std::abs(p.x) - 20, std::abs(p.y - 20) - 20, std::abs(p.z - 60) - 20});
        EXPECT_NEAR(face, 0, 0.2f) << x << ", " << y;
        ++boxPixels;
        continue;
      }
      // A ray that does not go down gets a point far outside the plane, so that it falls into the
      // branch that expects nothing drawn.
      const Vec3 hit = ray.direction.y < 0 ? ray.at(-ray.origin.y / ray.direction.y) : Vec3{1e9f, 0, 0};
      // The plane reaches 200 units either way from (0, 0, 100). Hits between 199 and 201 are left
      // unchecked, because rounding decides there whether the pixel is covered.
      if (std::abs(hit.x) < 199 && std::abs(hit.z - 100) < 199) {
        EXPECT_NEAR(read, view.toView(hit).z, 1.0f) << "within a centimetre at " << x << ", " << y;
        ++floorPixels;
      } else if (std::abs(hit.x) > 201 || std::abs(hit.z - 100) > 201) {
        EXPECT_EQ(read, std::numeric_limits<float>::infinity()) << "nothing drawn at " << x << ", " << y;
      }
    }
  }
  // Keeps the loop, which visits 19 * 19 = 361 pixels, from passing without having compared
  // anything.
  EXPECT_GT(floorPixels, 100);
  EXPECT_GT(boxPixels, 5);

  // A depth-only target of another size and aspect, read top row first, as the room's
  // environment depth is.
  render::OffscreenTarget small(160, 90, render::OffscreenTarget::Contents::Depth);
  render::CameraView wide = view;
  wide.intrinsics = CameraIntrinsics::fromVerticalFov(40, 160, 90);
  renderer().draw(small, wide, scene, {.flipRows = true});
  small.readDepth(depth);
  for (const Vec2 pixel : {Vec2{10.5f, 5.5f}, Vec2{150.5f, 20.5f}, Vec2{80.5f, 10.5f}}) {
    const render::Ray ray = wide.pixelToRay(pixel);
    const Vec3 hit = ray.at(-ray.origin.y / ray.direction.y);
    // A whole row index is mirrored here, hence 89 and not 90: pixel y 5.5 lies in row 5 from the
    // bottom, which is row 84 from the top.
    const float read = depth.at(static_cast<int>(pixel.x), 89 - static_cast<int>(pixel.y));
    EXPECT_NEAR(read, wide.toView(hit).z, 1.0f) << pixel.x << ", " << pixel.y;
  }
  EXPECT_THROW(small.readColor(std::span<render::Color32>()), engine::EngineError) << "it has no colour";
}

}  // namespace
