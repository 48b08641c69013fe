// What the camera does to a picture: exposure, motion blur, sensor noise.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "SimTestSupport.h"
#include "platform/sim/CameraEffects.h"

namespace {

// Applies the camera effects in place to small made-up pictures, flat rows of four bytes per
// pixel, and reads single pixels or statistics back. Each effect is switched on alone, so a
// changed pixel can be traced to it. The last test works one level higher: it derives the
// picture's motion from two poses and feeds it to the generator of varied effects, which has to
// repeat itself for the same seed and picture number.
constexpr int kW = 64, kH = 48;

std::vector<std::uint8_t> grey(std::uint8_t level) {
  std::vector<std::uint8_t> p(kW * kH * 4, level);
  for (std::size_t i = 3; i < p.size(); i += 4) p[i] = 255;
  return p;
}

// Black with one white column (x = 32) and one white row (y = 24).
std::vector<std::uint8_t> cross() {
  // Starting from grey(0) gives black with alpha already at 255, so only the three colour bytes
  // are painted below.
  std::vector<std::uint8_t> p = grey(0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (x == 32 || y == 24) std::fill_n(&p[static_cast<std::size_t>(y * kW + x) * 4], 3, 255);
  return p;
}

// One channel is enough for exposure and blur, as those pictures have equal red, green and blue.
std::uint8_t red(const std::vector<std::uint8_t>& p, int x, int y) {
  return p[static_cast<std::size_t>(y * kW + x) * 4];
}

TEST(CameraEffects, ExposureWorksInLinearLightAndClipsAtWhite) {
  struct Case {
    float stops;
    std::uint8_t level, expected;
  } cases[] = {
      {0, 128, 128},  // none: untouched
      {1, 128, 175},  // twice the light: (2 x (128/255)^2.2)^(1/2.2)
      {-1, 128, 93},  // half
      {2, 200, 255},  // saturated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stops);
    auto p = grey(c.level);
    sim::applyCameraEffects({.exposure = c.stops}, 0, kW, kH, p);
    // Half the light gives 128 x 0.5^(1/2.2), about 93; two stops on 200 would give about 376,
    // which clips to 255. The tolerance of one level takes up rounding.
    EXPECT_NEAR(red(p, 10, 10), c.expected, 1);
    EXPECT_EQ(p[3], 255) << "alpha stays";
  }
}

TEST(CameraEffects, MotionBlurSmearsAlongTheMotionOnly) {
  auto p = cross();
  // One white pixel among nine averages to 255 / 9 = 28 on the stored values, but to about 94 in
  // linear light, so the limit of 60 below also tells the two apart.
  sim::applyCameraEffects({.motionBlur = {8, 0}}, 0, kW, kH, p);
  // The column spreads over the 9 pixels of the move, the row stays a row.
  for (int x = 28; x <= 36; ++x) EXPECT_GT(red(p, x, 10), 60) << x;
  // The smear is centred on the column and reaches 4 pixels to each side, 28 to 36; 26 and 38 lie
  // 6 away and must stay black.
  EXPECT_EQ(red(p, 26, 10), 0);
  EXPECT_EQ(red(p, 38, 10), 0);
  EXPECT_EQ(red(p, 10, 23), 0);
  EXPECT_EQ(red(p, 10, 24), 255);

  auto q = cross();
  // A move of -6 smears to both sides as well, over rows 21 to 27, so its sign does not matter.
  // Row 29 is out of reach.
  sim::applyCameraEffects({.motionBlur = {0, -6}}, 0, kW, kH, q);
  EXPECT_EQ(red(q, 32, 5), 255);
  EXPECT_GT(red(q, 10, 21), 60);
  EXPECT_GT(red(q, 10, 27), 60);
  EXPECT_EQ(red(q, 10, 29), 0);
}

TEST(CameraEffects, NoiseIsSeededAndAsStrongAsAsked) {
  const auto clean = grey(128);
  auto a = clean, b = clean, c = clean;
  const sim::CameraEffects noisy{.noise = 5, .seed = 3};
  sim::applyCameraEffects(noisy, 7, kW, kH, a);
  sim::applyCameraEffects(noisy, 7, kW, kH, b);
  sim::applyCameraEffects(noisy, 8, kW, kH, c);
  EXPECT_EQ(a, b) << "the same seed and picture, the same noise";
  EXPECT_NE(a, c) << "each picture its own";
  double sum = 0, squares = 0;
  int n = 0;
  for (std::size_t i = 0; i < a.size(); i += 4)
    for (std::size_t ch = 0; ch < 3; ++ch, ++n) {
      // Noise is measured against the clean level 128, over the colour channels only, since alpha
      // carries none.
      const double d = static_cast<double>(a[i + ch]) - 128;
      sum += d;
      squares += d * d;
    }
  // With 64 x 48 x 3 = 9216 samples of spread 5, the mean itself strays by about 5 / 96 = 0.05, so
  // 0.3 leaves ample room.
  EXPECT_NEAR(sum / n, 0, 0.3);
  EXPECT_NEAR(std::sqrt(squares / n), 5, 0.4) << "5 levels at mid-grey";
}

TEST(CameraEffects, VariedEffectsRepeatForASeedAndBlurWithThePicturesMotion) {
  const auto camera = sim::CameraIntrinsics::phone();
  // Turning right by a degree moves the middle of the picture left by fx x tan(1 degree).
  const sim::Pose before = sim::lookAt({0, 1, 0}, {0, 1, 1}, sim::Hold::LandscapeRight);
  // The extra turn is multiplied on the right, so it is made about the sensor's own up axis.
  const sim::Pose after{before.position, before.rotation * sim::Quat::angleAxis(1, sim::Vec3::up())};
  const engine::Vec2 motion = sim::pictureMotion(before, after, camera, 2);
  EXPECT_NEAR(motion.x, -camera.fx * std::tan(engine::kDegToRad), 0.05f);
  EXPECT_NEAR(motion.y, 0, 0.05f);

  int blurred = 0;
  for (std::uint64_t picture = 0; picture < 40; ++picture) {
    const sim::CameraEffects e = sim::variedCameraEffects(5, picture, motion, 1.0 / 30);
    const sim::CameraEffects again = sim::variedCameraEffects(5, picture, motion, 1.0 / 30);
    EXPECT_EQ(e.exposure, again.exposure);
    EXPECT_EQ(e.motionBlur, again.motionBlur);
    EXPECT_GE(e.exposure, -1);
    EXPECT_LE(e.exposure, 0.6f);
    EXPECT_GE(e.noise, 1);
    EXPECT_LE(e.noise, 6);
    // The comparison adds 0 or 1: this counts the pictures smeared by more than a pixel. Blur
    // varies from picture to picture, so only a minimum of the 40 is asked for.
    blurred += std::hypot(e.motionBlur.x, e.motionBlur.y) > 1;
  }
  EXPECT_GT(blurred, 5);
  EXPECT_NE(sim::variedCameraEffects(5, 0, motion, 1.0 / 30).exposure,
            sim::variedCameraEffects(6, 0, motion, 1.0 / 30).exposure);
}

}  // namespace
