#pragma once
// Texture sampling for shaders.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/render/Texture.h"

namespace render {

static_assert(sizeof(Color32) == 4);

// Bilinear sampling with texel centres at (i + 0.5) / size, coordinates clamped to the edge.
// Weights are in 1/256 steps.
class BilinearSampler {
 public:
  explicit BilinearSampler(const Texture& texture)
      : m_pixels(texture.gpuPixels().data()), m_width(texture.width()), m_height(texture.height()) {}

  // (u, v) in texture coordinates: (0, 0) bottom-left, (1, 1) top-right.
  Color32 sample(float u, float v) const {
    // Texel positions in 1/256 steps, texel centres on whole numbers.
    const int x = fixedPoint(u * static_cast<float>(m_width) - 0.5f, m_width);
    const int y = fixedPoint(v * static_cast<float>(m_height) - 0.5f, m_height);
    const int x0 = x >> 8, y0 = y >> 8;
    const int x1 = std::min(x0 + 1, m_width - 1);
    const int y1 = std::min(y0 + 1, m_height - 1);
    const auto wx = static_cast<std::uint64_t>(x & 255), wy = static_cast<std::uint64_t>(y & 255);
    const Color32* row0 = m_pixels + static_cast<std::ptrdiff_t>(y0) * m_width;
    const Color32* row1 = m_pixels + static_cast<std::ptrdiff_t>(y1) * m_width;
    const std::uint64_t bottom = mix(spread(row0[x0]), spread(row0[x1]), wx);
    const std::uint64_t top = mix(spread(row1[x0]), spread(row1[x1]), wx);
    return pack(mix(bottom, top, wy));
  }

 private:
  // The four channels in 16-bit lanes (r, b, g, a from the low end), so that one 64-bit
  // multiply weights all of them.
  static std::uint64_t spread(Color32 c) {
    const std::uint64_t v = std::bit_cast<std::uint32_t>(c);
    return (v & 0x00FF00FFu) | ((v & 0xFF00FF00u) << 24);
  }
  static Color32 pack(std::uint64_t v) {
    return std::bit_cast<Color32>(static_cast<std::uint32_t>((v & 0x00FF00FFu) | ((v >> 24) & 0xFF00FF00u)));
  }

  // The texel position in 1/256 steps, rounded, clamped to [0, size - 1]; NaN goes to 0.
  static int fixedPoint(float p, int size) {
    const float last = static_cast<float>(size - 1);
    const float clamped = p > 0 ? (p < last ? p : last) : 0.0f;
    return static_cast<int>(clamped * 256.0f + 0.5f);
  }

  // a + (b - a) * w / 256 in each lane, rounded; 255 * 256 + 128 still fits a lane.
  static std::uint64_t mix(std::uint64_t a, std::uint64_t b, std::uint64_t w) {
    return ((a * (256 - w) + b * w + 0x0080008000800080u) >> 8) & 0x00FF00FF00FF00FFu;
  }

  const Color32* m_pixels;
  int m_width;
  int m_height;
};

}  // namespace render
