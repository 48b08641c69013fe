// The real toy car: a flick, rolling out on the floor, bouncing off what stands in its way.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SimTestSupport.h"

namespace {

using engine::Vec3;
using sim::Pose;

constexpr double kFrame = 1.0 / 30.0;

// The car's poses at 30 frames a second from the flick until it rests (at most 20 s).
std::vector<Pose> flickAndWatch(sim::Room& room, Vec3 direction, float speed) {
  room.flick(direction, speed);
  std::vector<Pose> poses;
  for (int frame = 1; frame <= 600 && !(frame > 1 && room.carAtRest()); ++frame) {
    room.advanceTo(frame * kFrame);
    poses.push_back(room.carPose());
  }
  return poses;
}

float yawOf(const Pose& p) { return sim::headingOf(p.forward()); }

TEST(ToyCar, AFlickRollsOutAndStops) {
  auto room = simtest::steadyRoom(simtest::bareRoom());
  room->placeCar({{0, 0, -1.5f}, {}});
  const auto poses = flickAndWatch(*room, {0, 0, 1}, 1.0f);
  ASSERT_TRUE(room->carAtRest());
  const Pose end = poses.back();
  // Rolling resistance 0.06: about v² / (2 · 0.06 · g) = 0.85 m.
  const float travelled = end.position.z + 1.5f;
  EXPECT_NEAR(travelled, 0.85f, 0.15f);
  EXPECT_NEAR(end.position.y, 0, 0.002f) << "still on its wheels on the floor";
  EXPECT_GT(end.up().y, 0.99f);
  EXPECT_NEAR(end.position.x, 0, 0.1f);
  EXPECT_LT(poses.size() * kFrame, 4.0) << "comes to rest in a few seconds";
  // It slows down all the way: each frame covers no more ground than the one before.
  for (std::size_t i = 2; i < poses.size(); ++i)
    EXPECT_LE(poses[i].position.z - poses[i - 1].position.z, poses[i - 1].position.z - poses[i - 2].position.z + 1e-4f);
}

TEST(ToyCar, WallsAndFurnitureStopIt) {
  struct Case {
    const char* what;
    bool withBox;
    float stopLine;  // the car's front never passes it
  } cases[] = {
      {"the north wall", false, 2.0f},
      {"a box in the way", true, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto description = simtest::bareRoom();
    if (c.withBox) description.furniture.push_back(simtest::plainBox({0, 0.75f}, {1, 0.4f, 0.5f}));
    auto room = simtest::steadyRoom(description);
    room->placeCar({{0, 0, -1}, {}});
    // Fast enough to roll 7 m on a free floor.
    const auto poses = flickAndWatch(*room, {0, 0, 1}, 3.0f);
    ASSERT_TRUE(room->carAtRest());
    float farthest = -10;
    for (const Pose& p : poses) farthest = std::max(farthest, p.position.z);
    const float halfLength = sim::ToyCarGeometry::kLength / 2;
    EXPECT_LE(farthest + halfLength, c.stopLine + 0.005f);
    EXPECT_GT(farthest + halfLength, c.stopLine - 0.05f) << "it got there";
    EXPECT_LT(poses.back().position.z, farthest - 0.05f) << "and bounced back";
  }
}

TEST(ToyCar, TheSameSeedGivesTheSameTrajectory) {
  auto run = [](std::uint64_t seed) {
    auto room = simtest::steadyRoom(simtest::bareRoom(), seed);
    room->placeCar({{0.5f, 0, -1}, sim::yawRotation(30)});
    return flickAndWatch(*room, sim::yawRotation(30) * Vec3::forward(), 1.5f);
  };
  const auto a = run(7), b = run(7), other = run(8);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position) << "frame " << i;
    EXPECT_EQ(a[i].rotation, b[i].rotation) << "frame " << i;
  }
  // Another hand's flick lands elsewhere, but not far: a few percent of speed and a degree or two.
  const float apart = distance(a.back().position, other.back().position);
  EXPECT_GT(apart, 1e-4f);
  EXPECT_LT(apart, 0.3f);
  EXPECT_NEAR(yawOf(a.back()), 30, 10);
}

}  // namespace
