// Ground truth: where the car shows in a picture, and the depth the room gives a camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SimTestSupport.h"

namespace {

using engine::Vec3;
using sim::Pose;

TEST(CarView, TheBoxHoldsTheCarAndTheShareSaysHowMuchIsSeen) {
  auto description = simtest::bareRoom();
  auto room = simtest::steadyRoom(description);
  const auto& camera = room->cameraIntrinsics();
  const Pose phone = room->defaultPhonePose();

  const auto whole = room->carView(phone, camera);
  ASSERT_TRUE(whole.box);
  EXPECT_GT(whole.visibleShare, 0.95f);
  const auto centre = camera.project(phone.inverseApply(room->carPose().apply({0, 0.017f, 0})));
  ASSERT_TRUE(centre);
  EXPECT_GT(centre->x, whole.box->left);
  EXPECT_LT(centre->x, whole.box->right);
  EXPECT_GT(centre->y, whole.box->top);
  EXPECT_LT(centre->y, whole.box->bottom);
  // 8 cm at about 1.7 m with 520 px focal length: some 20-30 px across.
  EXPECT_GT(whole.box->right - whole.box->left, 15);
  EXPECT_LT(whole.box->right - whole.box->left, 60);

  // Looking the other way: no box, nothing seen.
  const auto away = room->carView(sim::lookAt(phone.position, phone.position + Vec3{0, 0, -1}), camera);
  EXPECT_FALSE(away.box);
  EXPECT_EQ(away.visibleShare, 0);

  // Turned so that the car's centre sits on the picture's left edge: a clipped box, part of the car.
  const Vec3 carCentre = room->carPose().apply({0, 0.017f, 0});
  const Pose facing = sim::lookAt(phone.position, carCentre, sim::Hold::LandscapeRight);
  const Pose edge = facing * Pose{{}, sim::Quat::angleAxis(camera.horizontalFieldOfView() / 2, Vec3::up())};
  const auto clipped = room->carView(edge, camera);
  ASSERT_TRUE(clipped.box);
  EXPECT_EQ(clipped.box->left, 0);
  EXPECT_GT(clipped.visibleShare, 0.2f);
  EXPECT_LT(clipped.visibleShare, 0.8f);

  // Behind a box: still in the picture, hardly seen.
  description.furniture.push_back(simtest::plainBox({0, -0.5f}, {0.6f, 0.8f, 0.1f}));
  auto hidden = simtest::steadyRoom(description);
  const auto behind = hidden->carView(phone, camera);
  ASSERT_TRUE(behind.box);
  EXPECT_LT(behind.visibleShare, 0.1f);
}

TEST(Depth, EveryPixelHoldsTheDistanceAlongTheViewToTheFloor) {
  auto room = simtest::steadyRoom(simtest::bareRoom());
  const auto camera = room->cameraIntrinsics().resized(160, 90);
  const Pose phone = sim::lookAt({0.3f, 1.1f, -1.0f}, {0, 0, 0.5f});
  std::vector<float> depth(160 * 90);
  room->depthImage(phone, camera, depth);
  int checked = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 160; ++x) {
      // Where the pixel's ray meets the floor plane, worked out on its own.
      const Vec3 dir = phone.applyToDirection(camera.unproject({x + 0.5f, y + 0.5f}));
      if (dir.y >= 0) continue;
      const Vec3 floorPoint = phone.position + dir * (-phone.position.y / dir.y);
      const bool clearOfWallsAndCar = std::fabs(floorPoint.x) < 1.9f && std::fabs(floorPoint.z) < 1.9f &&
                                      distance(floorPoint, room->carPose().position) > 0.2f;
      if (!clearOfWallsAndCar) continue;
      const float expected = dot(floorPoint - phone.position, phone.forward());
      EXPECT_NEAR(depth[static_cast<std::size_t>(y * 160 + x)], expected, 0.01f) << x << ", " << y;
      ++checked;
    }
  EXPECT_GT(checked, 160 * 90 / 2);
}

}  // namespace
