/*
 * Puts exposure, motion blur and noise onto an RGBA picture in place, and chooses random settings
 * for them. Exposure and blur work on a linear-light copy, which is turned back into display
 * levels through a table; noise is then added to those levels just before rounding. The random
 * draws come from a seed mixed with the picture number, so no state passes from one picture to the
 * next. pictureMotion turns two camera poses into the pixel motion that variedCameraEffects scales
 * into a blur.
 */
#include "platform/sim/CameraEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/sim/Random.h"

namespace sim {

namespace {

// Light adds up in linear terms, so blur and exposure work there; pictures are stored with the
// usual display gamma.
constexpr float kGamma = 2.2f;
constexpr int kDisplaySteps = 4096;

const std::array<float, 256>& toLinear() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = std::pow(static_cast<float>(i) / 255.0f, kGamma);
    return t;
  }();
  return table;
}

// Linear 0-1 to display levels 0-255 (not rounded).
float toDisplay(float linear) {
  static const std::vector<float> table = [] {
    std::vector<float> t(kDisplaySteps + 1);
    for (int i = 0; i <= kDisplaySteps; ++i)
      t[static_cast<std::size_t>(i)] = 255.0f * std::pow(static_cast<float>(i) / kDisplaySteps, 1 / kGamma);
    return t;
  }();
  const float at = std::clamp(linear, 0.0f, 1.0f) * kDisplaySteps;
  // Stopping one short of the end keeps i + 1 inside the table: linear 1 gives at = 4096, i = 4095
  // and f = 1, which reads the last entry.
  const auto i = std::min(static_cast<int>(at), kDisplaySteps - 1);
  const float f = at - static_cast<float>(i);
  return table[static_cast<std::size_t>(i)] * (1 - f) + table[static_cast<std::size_t>(i) + 1] * f;
}

// About normally distributed, mean 0, deviation 1: four uniforms from one hash, summed.
float gaussian(std::uint64_t h) {
  float sum = 0;
  for (int k = 0; k < 4; ++k, h >>= 16) sum += static_cast<float>(h & 0xFFFF) / 65536.0f;
  // One uniform has variance 1/12, so the sum of four has mean 2 and variance 1/3; multiplying by
  // √3 brings the deviation to 1. Values stay within about ±3.46.
  return (sum - 2) * 1.7320508f;
}

// The picture in linear light, three channels a pixel, blurred along the motion.
std::vector<float> linearPicture(const CameraEffects& e, int width, int height, std::span<const std::uint8_t> rgba) {
  const auto& lin = toLinear();
  const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<float> sharp(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i)
    for (std::size_t c = 0; c < 3; ++c) sharp[i * 3 + c] = lin[rgba[i * 4 + c]];
  const float length = std::sqrt(e.motionBlur.x * e.motionBlur.x + e.motionBlur.y * e.motionBlur.y);
  // Blurs under half a pixel are skipped. This also guarantees at least two taps, so the division
  // by taps - 1 below is never by zero.
  if (length < 0.5f) return sharp;

  // The shutter open over the whole move: the mean of evenly spaced samples along it.
  const int taps = static_cast<int>(std::ceil(length)) + 1;
  std::vector<float> blurred(pixels * 3, 0.0f);
  const float weight = 1.0f / static_cast<float>(taps);
  // Coordinates outside the picture read the nearest edge pixel, so borders don't darken.
  auto at = [&](int x, int y) {
    return &sharp[(static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(std::clamp(x, 0, width - 1))) *
                  3];
  };
  for (int k = 0; k < taps; ++k) {
    // t runs from -0.5 to 0.5, which centres the blur on the pixel. A length of 8 gives 9 taps,
    // one pixel apart, from -4 to +4.
    const float t = static_cast<float>(k) / static_cast<float>(taps - 1) - 0.5f;
    const float dx = e.motionBlur.x * t, dy = e.motionBlur.y * t;
    // floor rather than a plain cast keeps the fractions in 0 to 1 for negative offsets too: dx =
    // -1.25 gives ix = -2 and fx = 0.75.
    const int ix = static_cast<int>(std::floor(dx)), iy = static_cast<int>(std::floor(dy));
    const float fx = dx - static_cast<float>(ix), fy = dy - static_cast<float>(iy);
    const float w00 = (1 - fx) * (1 - fy) * weight, w10 = fx * (1 - fy) * weight, w01 = (1 - fx) * fy * weight,
                w11 = fx * fy * weight;
    for (int y = 0; y < height; ++y) {
      float* out = &blurred[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3];
      for (int x = 0; x < width; ++x, out += 3) {
        const float *a = at(x + ix, y + iy), *b = at(x + ix + 1, y + iy), *c = at(x + ix, y + iy + 1),
                    *d = at(x + ix + 1, y + iy + 1);
        for (int ch = 0; ch < 3; ++ch) out[ch] += w00 * a[ch] + w10 * b[ch] + w01 * c[ch] + w11 * d[ch];
      }
    }
  }
  return blurred;
}

}  // namespace

void applyCameraEffects(const CameraEffects& e, std::uint64_t pictureNumber, int width, int height,
                        std::span<std::uint8_t> rgba) {
  if (!e.any()) return;
  const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // With noise alone the stored levels are used as they are, without the trip through linear
  // light.
  const bool lightChanges = e.exposure != 0 || e.motionBlur.x != 0 || e.motionBlur.y != 0;
  std::vector<float> linear;
  if (lightChanges) linear = linearPicture(e, width, height, rgba);
  const float gain = std::exp2(e.exposure);
  const std::uint64_t noiseSeed = mixSeed(e.seed, pictureNumber);

  for (std::size_t i = 0; i < pixels; ++i)
    for (std::size_t c = 0; c < 3; ++c) {
      float level = lightChanges ? toDisplay(linear[i * 3 + c] * gain) : static_cast<float>(rgba[i * 4 + c]);
      if (e.noise > 0) {
        // Shot noise grows with the light collected; read noise stays at dark levels.
        const float deviation = e.noise * std::sqrt((level + 32) / 160);
        // The channel's index picks its random value, so the noise does not depend on the order of
        // the loop.
        level += deviation * gaussian(mixSeed(noiseSeed, i * 3 + c));
      }
      rgba[i * 4 + c] = static_cast<std::uint8_t>(std::clamp(std::lround(level), 0L, 255L));
    }
}

CameraEffects variedCameraEffects(std::uint64_t seed, std::uint64_t pictureNumber, engine::Vec2 motion,
                                  double frameTime) {
  Random rng(mixSeed(seed, pictureNumber));
  CameraEffects e;
  e.seed = seed;
  e.exposure = rng.uniform(-1, 0.6f);
  e.noise = rng.uniform(1, 6);
  // Shutter times spread evenly in scale, as auto exposure picks them.
  const double shutter = (1.0 / 250) * std::pow(250.0 / 30, rng.unit());
  // The blur is the share of the motion that falls within the shutter time: a 1/60 s shutter on
  // 1/30 s frames gives half of it. frameTime must not be zero.
  e.motionBlur = motion * static_cast<float>(shutter / frameTime);
  // The shake's draws come last, so whether they happen does not alter the values drawn above.
  if (rng.unit() < 0.25) {
    const float angle = rng.uniform(0, 360) * engine::kDegToRad, length = rng.uniform(1, 8);
    e.motionBlur = e.motionBlur + engine::Vec2{std::cos(angle), std::sin(angle)} * length;
  }
  return e;
}

engine::Vec2 pictureMotion(const Pose& before, const Pose& now, const CameraIntrinsics& intrinsics, float distance) {
  const engine::Vec2 middle{intrinsics.cx, intrinsics.cy};
  // unproject returns Z = 1, so the scaling puts the point exactly `distance` ahead on the optical
  // axis.
  const Vec3 seen = now.apply(intrinsics.unproject(middle) * distance);
  const auto then = intrinsics.project(before.inverseApply(seen));
  if (!then) return {};
  // The point is in the middle now and was at `then` before. When the camera turns right, the
  // point used to lie right of the middle, so x comes out negative.
  return middle - *then;
}

}  // namespace sim
