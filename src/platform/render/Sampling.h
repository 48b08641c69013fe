#pragma once
// Texture sampling for shaders.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
    // The same sums as below, both rows at once in 16-bit lanes: the detector samples every
    // camera frame.
    const __m128i zero = _mm_setzero_si128();
    const __m128i left = _mm_unpacklo_epi8(_mm_unpacklo_epi32(load(row0 + x.first), load(row1 + x.first)), zero);
    const __m128i right = _mm_unpacklo_epi8(_mm_unpacklo_epi32(load(row0 + x.second), load(row1 + x.second)), zero);
    const __m128i rows = mix(left, right, _mm_set1_epi16(static_cast<short>(x.weight)));
    const __m128i blended = mix(rows, _mm_unpackhi_epi64(rows, rows), _mm_set1_epi16(static_cast<short>(y.weight)));
    return std::bit_cast<Color32>(static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(blended, zero))));
#else
    const std::uint64_t bottom = mix(spread(row0[x.first]), spread(row0[x.second]), x.weight);
    const std::uint64_t top = mix(spread(row1[x.first]), spread(row1[x.second]), x.weight);
    return pack(mix(bottom, top, y.weight));
#endif
  }

  int width() const { return m_width; }
  int height() const { return m_height; }

 private:
#if defined(__SSE2__)
  static __m128i load(const Color32* texel) {
    std::int32_t v;
    std::memcpy(&v, texel, sizeof v);
    return _mm_cvtsi32_si128(v);
  }
  // a + (b - a) * w / 256 in each 16-bit lane, rounded, as the 64-bit form below.
  static __m128i mix(__m128i a, __m128i b, __m128i w) {
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(256), w);
    const __m128i sum =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, rest), _mm_mullo_epi16(b, w)), _mm_set1_epi16(128));
    return _mm_srli_epi16(sum, 8);
  }
#endif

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
