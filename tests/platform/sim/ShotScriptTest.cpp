// The seeded player who watches the car: where the phone goes and when the car is flicked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SimTestSupport.h"
#include "platform/sim/ShotScript.h"

namespace {

// Plays a seeded script against the living room at 30 steps a second and checks the recorded phone
// and car positions, without drawing a picture. Each call of film() loads its own room and script,
// so runs share no state and can be compared frame by frame. One test checks limits and variety
// over three seeds, the other repeatability.
struct Frame {
  sim::Pose phone;
  engine::Vec3 car;
  bool carInPicture = false;
};

std::vector<Frame> film(std::uint64_t seed, int frames) {
  auto room = sim::Room::load(WRECKROOM_ASSETS_DIR, "living_room", seed);
  sim::ShotScript script(seed);
  std::vector<Frame> out;
  for (int i = 0; i < frames; ++i) {
    script.advance(*room, i / 30.0);
    const sim::Pose phone = room->cameraPose();
    const auto pixel = room->cameraIntrinsics().project(phone.inverseApply(room->carPose().position));
    // A projection that yields no pixel counts as out of the picture, like a pixel beyond the
    // image's edges.
    out.push_back({phone, room->carPose().position, pixel && room->cameraIntrinsics().inImage(*pixel)});
  }
  return out;
}

TEST(ShotScript, ThePhoneWatchesTheCarFromNearAndFarWhileItIsFlickedNowAndThen) {
  const sim::RoomDescription room = sim::loadRoom(sim::roomFile(WRECKROOM_ASSETS_DIR, "living_room"));
  // These extremes and outOfPicture gather over all three seeds together, while inPicture and
  // flicks must satisfy their bounds for each seed.
  float nearest = 100, farthest = 0, lowest = 90, highest = 0;
  int outOfPicture = 0;
  for (std::uint64_t seed : {4, 5, 6}) {
    SCOPED_TRACE(seed);
    const auto frames = film(seed, 600);  // 20 s
    int inPicture = 0, flicks = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const Frame& f = frames[i];
      const engine::Vec3 p = f.phone.position;
      ASSERT_LT(std::fabs(p.x), room.floor.width / 2) << i;
      ASSERT_LT(std::fabs(p.z), room.floor.depth / 2) << i;
      ASSERT_GT(p.y, 0.03f) << i;
      ASSERT_LT(p.y, 1.8f) << i;
      if (i > 0) {
        // At 30 frames a second, 0.1 m a frame is 3 m/s.
        ASSERT_LT(distance(p, frames[i - 1].phone.position), 0.1f) << "a hand, not a jump: " << i;
      }
      const engine::Vec3 toCar = f.car - p;
      nearest = std::min(nearest, toCar.length());
      farthest = std::max(farthest, toCar.length());
      // Negated because toCar points down when the phone is above the car: 1 m higher at 2 m
      // distance gives asin(0.5), 30 degrees.
      const float elevation = std::asin(-toCar.y / toCar.length()) * engine::kRadToDeg;
      lowest = std::min(lowest, elevation), highest = std::max(highest, elevation);
      inPicture += f.carInPicture;
      // A flick: the car still, then moving.
      if (i > 1 && distance(f.car, frames[i - 1].car) > 1e-3f && distance(frames[i - 1].car, frames[i - 2].car) < 1e-5f)
        ++flicks;
    }
    EXPECT_GT(inPicture, 400) << "mostly the car is in the picture";
    outOfPicture += 600 - inPicture;
    EXPECT_GE(flicks, 2) << "flicked more than once";
  }
  EXPECT_GT(outOfPicture, 30) << "now and then it is not";
  EXPECT_LT(nearest, 0.3f);
  EXPECT_GT(farthest, 1.8f);
  EXPECT_LT(lowest, 25);
  EXPECT_GT(highest, 65);
}

TEST(ShotScript, TheSameSeedFilmsTheSameAndAnotherDoesNot) {
  const auto a = film(9, 90), b = film(9, 90), c = film(10, 90);
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Zero tolerance: the repeat must match exactly, not just closely.
    simtest::expectNear(a[i].phone.position, b[i].phone.position, 0);
    simtest::expectNear(a[i].car, b[i].car, 0);
  }
  // Only the last frames are compared, so the two films may start alike.
  EXPECT_GT(distance(a.back().phone.position, c.back().phone.position), 0.05f);
}

}  // namespace
