// The phone's pose over time: paths, input and tremor.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "platform/sim/Phone.h"

namespace {

using engine::Vec3;
using sim::Pose;
using sim::Quat;

// Asks for the phone's pose at chosen times and compares it with values known beforehand, from the
// bare path through the phone that follows or drops it to the tremor laid on top. Poses are
// functions of time, so no clock runs here. Tremor is switched off where exact positions are
// compared.
TEST(PhonePath, MovesBetweenKeysAndHoldsAtTheEnds) {
  const Pose a{{0, 1, 0}, Quat::identity()};
  const Pose b{{1, 1, 2}, Quat::angleAxis(90, Vec3::up())};
  sim::PhonePath path;
  path.then(1, a).then(3, b);
  simtest::expectNear(path.at(0).position, a.position, 1e-6f);
  // Time 2 is halfway between the keys at 1 and 3, so position and turn are both half done; before
  // the first key and after the last the path stands still.
  simtest::expectNear(path.at(2).position, {0.5f, 1, 1}, 1e-6f);
  EXPECT_NEAR(engine::angleBetween(path.at(2).rotation, Quat::angleAxis(45, Vec3::up())), 0, 0.05f);
  simtest::expectNear(path.at(10).position, b.position, 1e-6f);
  // Keys must come in order of time: 2 after 3 is refused.
  EXPECT_THROW(path.then(2, a), std::invalid_argument);
}

TEST(Phone, InputMovesAlongTheSensorsAxesAndDropsThePath) {
  sim::Phone phone;
  phone.setTremor(sim::Tremor::none());
  phone.followPath(sim::PhonePath({{0, {}}, {1, {{1, 0, 0}, {}}}}));
  // Setting the pose has to end the path; if it were still followed, time 5 would give its last
  // key, (1, 0, 0).
  phone.setPose({{0, 1, 0}, Quat::angleAxis(90, Vec3::up())});
  phone.moveBy({0, 0, 0.5f}, {0, 90, 0});
  const Pose p = phone.poseAt(5);
  simtest::expectNear(p.position, {0.5f, 1, 0}, 1e-5f);  // forward along the sensor's +Z, which faced +X
  // The 90 degrees of the input add to the 90 already set.
  EXPECT_NEAR(engine::angleBetween(p.rotation, Quat::angleAxis(180, Vec3::up())), 0, 0.05f);
}

TEST(Tremor, SmallSmoothAndTheSameForTheSameSeed) {
  const sim::Tremor hand{.seed = 3};
  float largest = 0, largestStep = 0;
  Pose previous = hand.offsetAt(0);
  // Samples 3 seconds at steps of 0.01, so the limit on a step bounds the speed and the limit on
  // the length bounds the reach.
  for (int i = 1; i <= 300; ++i) {
    const Pose p = hand.offsetAt(i / 100.0);
    largest = std::max(largest, p.position.length());
    largestStep = std::max(largestStep, distance(p.position, previous.position));
    EXPECT_LT(engine::angleBetween(p.rotation, Quat::identity()), 0.3f);
    previous = p;
  }
  EXPECT_GT(largest, 0.0002f);
  EXPECT_LT(largest, 0.002f);
  EXPECT_LT(largestStep, 0.0005f) << "a wobble, not a jitter";
  EXPECT_EQ(hand.offsetAt(1.23).position, sim::Tremor{.seed = 3}.offsetAt(1.23).position);
  EXPECT_NE(hand.offsetAt(1.23).position, sim::Tremor{.seed = 4}.offsetAt(1.23).position);
  EXPECT_EQ(sim::Tremor::none().offsetAt(1.23).position, Vec3{});
}

}  // namespace
