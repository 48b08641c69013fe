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

  // Where sampling at one coordinate lands on one axis: two neighbouring texels and the
  // weight of the second in 1/256 steps.
  struct Tap {
    int first = 0, second = 0;
    std::uint64_t weight = 0;
  };
  // `coord` in texture coordinates (0 to 1 across `size` texels).
  static Tap tap(float coord, int size) {
    // Texel positions in 1/256 steps, texel centres on whole numbers.
    const int p = fixedPoint(coord * static_cast<float>(size) - 0.5f, size);
    const int first = p >> 8;
    return {first, std::min(first + 1, size - 1), static_cast<std::uint64_t>(p & 255)};
  }

  // (u, v) in texture coordinates: (0, 0) bottom-left, (1, 1) top-right.
  Color32 sample(float u, float v) const { return sample(tap(u, m_width), tap(v, m_height)); }

  Color32 sample(Tap x, Tap y) const {
    const Color32* row0 = m_pixels + static_cast<std::ptrdiff_t>(y.first) * m_width;
    const Color32* row1 = m_pixels + static_cast<std::ptrdiff_t>(y.second) * m_width;
    const std::uint64_t bottom = mix(spread(row0[x.first]), spread(row0[x.second]), x.weight);
    const std::uint64_t top = mix(spread(row1[x.first]), spread(row1[x.second]), x.weight);
    return pack(mix(bottom, top, y.weight));
  }

  int width() const { return m_width; }
  int height() const { return m_height; }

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
