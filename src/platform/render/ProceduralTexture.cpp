/*
 * Computes a square RGBA picture pixel by pixel from a pattern, a seed and up to two colours.
 * generate picks the palette once, then calls the pattern's function with texture coordinates at
 * each pixel centre and packs the result into bytes. The randomness comes from an integer hash of
 * seed and position: unit scales it, valueNoise interpolates it and fbm layers it. Noise lattices
 * wrap at whole cell counts, which is what lets the picture repeat without a seam.
 */
#include "platform/render/ProceduralTexture.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Error.h"

namespace render {

using engine::Color;

namespace {

// Unsigned arithmetic wraps by definition, so the result does not depend on the machine. The
// shifts and multiplications spread each input bit, so neighbouring cells get unrelated values.
std::uint32_t hash(std::uint32_t seed, std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// 0 … 1.
float unit(std::uint32_t seed, int x, int y) {
  // The top 24 bits fit a float exactly, and dividing by 2^24 keeps the result below 1.
  return static_cast<float>(hash(seed, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) >> 8) /
         16777216.0f;
}

// C++ remainders keep the sign of the dividend, hence the second step: wrap(-1, 4) goes -1, 3, 3.
int wrap(int i, int period) { return ((i % period) + period) % period; }

// Value noise on a lattice that repeats every `px` by `py` cells; 0 … 1.
float valueNoise(std::uint32_t seed, float x, float y, int px, int py) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float tx = x - fx, ty = y - fy;
  // Smoothstep weights have zero slope at both ends, so no creases show along the lattice lines. A
  // tx of 0.25 becomes about 0.156.
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  // The far corner of the last cell wraps to column or row 0, so opposite edges blend towards the
  // same values.
  const int x0 = wrap(ix, px), x1 = wrap(ix + 1, px), y0 = wrap(iy, py), y1 = wrap(iy + 1, py);
  const float a = unit(seed, x0, y0), b = unit(seed, x1, y0), c = unit(seed, x0, y1), d = unit(seed, x1, y1);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Octaves of value noise over texture coordinates (u, v) in [0, 1), tiling; 0 … 1.
float fbm(std::uint32_t seed, float u, float v, int cellsU, int cellsV, int octaves) {
  float sum = 0, weight = 0.5f, total = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave doubles the cell count, which stays whole so that it still tiles: 2 cells over 3
    // octaves give 2, 4 and 8.
    const int pu = cellsU << o, pv = cellsV << o;
    sum += weight * valueNoise(seed + static_cast<std::uint32_t>(o) * 101u, u * static_cast<float>(pu),
                               v * static_cast<float>(pv), pu, pv);
    total += weight;
    weight *= 0.5f;
  }
  // Dividing by the weights used brings the sum back to 0 … 1; three octaves add up to 0.875.
  // `octaves` must be at least 1, or this divides zero by zero.
  return sum / total;
}

// Alpha is left alone. Factors above 1 may push a channel past 1, which toByte clamps later.
Color scaled(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }
Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

struct Palette {
  Color base, second;
};

Palette paletteOf(const ProceduralTexture& t) {
  Palette p;
  switch (t.pattern) {
    case TexturePattern::Wood:
      p = {{0.62f, 0.44f, 0.27f, 1}, {0.24f, 0.15f, 0.09f, 1}};
      break;
    case TexturePattern::Tiles:
      p = {{0.86f, 0.86f, 0.82f, 1}, {0.52f, 0.52f, 0.49f, 1}};
      break;
    case TexturePattern::Carpet:
      p = {{0.50f, 0.31f, 0.28f, 1}, {0.36f, 0.22f, 0.20f, 1}};
      break;
    case TexturePattern::Concrete:
      p = {{0.60f, 0.60f, 0.58f, 1}, {0.40f, 0.40f, 0.39f, 1}};
      break;
    case TexturePattern::Checker:
      p = {{0.85f, 0.85f, 0.85f, 1}, {0.25f, 0.25f, 0.25f, 1}};
      break;
  }
  // Given colours replace the pattern's own one by one, so a single entry changes the base and
  // keeps the default second colour.
  if (!t.colors.empty()) p.base = t.colors[0];
  if (t.colors.size() > 1) p.second = t.colors[1];
  return p;
}

// Four rows of planks, two planks a row with the joints staggered by the seed; grain along
// the planks; dark gaps between them.
Color wood(const ProceduralTexture& t, const Palette& p, float u, float v) {
  constexpr int kRows = 4;
  const float rowF = v * kRows;
  const int row = std::min(kRows - 1, static_cast<int>(rowF));
  const float across = rowF - static_cast<float>(row);
  const float offset = unit(t.seed, row, 7);
  // The row spans two planks, shifted by its own offset. With u = 0.9 and offset 0.4, along is
  // 2.6, which wraps to plank 0 at 0.6 of its length. The wrap makes a plank cut by the right edge
  // go on at the left with the same tone.
  const float along = u * 2 + offset * 2;
  const int plank = wrap(static_cast<int>(std::floor(along)), 2);
  const float inPlank = along - std::floor(along);
  const float gap = 0.025f;
  // A plank is twice as long as a row is high, so half the gap value at a joint covers the same
  // distance as the whole value along one side of a row.
  if (across < gap || across > 1 - gap || inPlank < gap * 0.5f) return p.second;
  const float tone = 0.8f + 0.35f * unit(t.seed, row, plank + 11);
  const float wobble = fbm(t.seed + 3, u, v, 2, 16, 3);
  // About seven bands run across a plank. The noise bends them, and the plank number shifts their
  // phase so that two planks in a row differ.
  const float grain =
      0.5f + 0.5f * std::sin((across * 7 + wobble * 5 + static_cast<float>(plank) * 1.7f) * 2 * engine::kPi);
  const float fine = fbm(t.seed + 5, u, v, 8, 64, 2);
  return scaled(p.base, tone * (0.82f + 0.12f * grain + 0.12f * fine));
}

// Four by four tiles with grout lines, each tile a little lighter or darker.
Color tiles(const ProceduralTexture& t, const Palette& p, float u, float v) {
  constexpr int kTiles = 4;
  const float x = u * kTiles, y = v * kTiles;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
  const float grout = 0.035f;
  if (fx < grout || fy < grout) return scaled(p.second, 0.9f + 0.2f * fbm(t.seed + 9, u, v, 32, 32, 1));
  const float tone = 0.92f + 0.1f * unit(t.seed, ix, iy);
  return scaled(p.base, tone * (0.94f + 0.08f * fbm(t.seed + 1, u, v, 8, 8, 3)));
}

// Short fibres: per-pixel scatter over a soft cloud.
Color carpet(const ProceduralTexture& t, const Palette& p, int px, int py, float u, float v) {
  // Hashed by pixel rather than by texture coordinate, so the fibres are one pixel wide at any
  // picture size.
  const float fibre = unit(t.seed + 17, px, py);
  const float cloud = fbm(t.seed + 2, u, v, 6, 6, 4);
  return scaled(mix(p.base, p.second, fibre * 0.6f), 0.85f + 0.25f * cloud);
}

// Large soft blotches with fine grain and a few dark and light specks.
Color concrete(const ProceduralTexture& t, const Palette& p, int px, int py, float u, float v) {
  const float blotch = fbm(t.seed + 4, u, v, 3, 3, 5);
  const float grain = unit(t.seed + 23, px, py);
  // Blotches up to 0.35 leave the base colour; above that the second colour comes in, to 60% at
  // most. A blotch of 0.6 gives 0.4, thus a mix of 0.24.
  Color c = mix(p.base, p.second, std::clamp((blotch - 0.35f) * 1.6f, 0.0f, 1.0f) * 0.6f);
  c = scaled(c, 0.94f + 0.1f * grain);
  const float speck = unit(t.seed + 29, px, py);
  // Roughly 0.8% of the pixels turn dark and 0.6% light.
  if (speck > 0.992f)
    c = scaled(c, 0.6f);
  else if (speck < 0.006f)
    c = scaled(c, 1.25f);
  return c;
}

Color checker(const Palette& p, float u, float v) {
  constexpr int kSquares = 8;
  const int ix = static_cast<int>(u * kSquares), iy = static_cast<int>(v * kSquares);
  // An even number of squares keeps the alternation going across the repeat, as squares 7 and 0
  // differ in parity.
  return ((ix + iy) & 1) ? p.second : p.base;
}

std::uint8_t toByte(float c) { return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

std::unique_ptr<Texture2D> ProceduralTexture::generate() const {
  if (size < 8 || size > 4096)
    throw engine::EngineError("procedural texture size " + std::to_string(size) + " is not in 8 … 4096");
  const Palette palette = paletteOf(*this);
  auto image = std::make_unique<Texture2D>(size, size, TextureFormat::RGBA32);
  std::uint8_t* out = image->rawTextureData().data();
  const float inverse = 1.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    // Pixel centres keep u and v strictly between 0 and 1: a size of 8 runs from 0.0625 to 0.9375.
    // The patterns rely on this when they truncate to a cell index.
    const float v = (static_cast<float>(y) + 0.5f) * inverse;
    for (int x = 0; x < size; ++x, out += 4) {
      const float u = (static_cast<float>(x) + 0.5f) * inverse;
      Color c;
      switch (pattern) {
        case TexturePattern::Wood:
          c = wood(*this, palette, u, v);
          break;
        case TexturePattern::Tiles:
          c = tiles(*this, palette, u, v);
          break;
        case TexturePattern::Carpet:
          c = carpet(*this, palette, x, y, u, v);
          break;
        case TexturePattern::Concrete:
          c = concrete(*this, palette, x, y, u, v);
          break;
        case TexturePattern::Checker:
          c = checker(palette, u, v);
          break;
      }
      out[0] = toByte(c.r);
      out[1] = toByte(c.g);
      out[2] = toByte(c.b);
      // Alpha is the base colour's for the whole picture; the second colour's alpha has no effect.
      out[3] = toByte(palette.base.a);
    }
  }
  image->apply();
  return image;
}

TexturePattern texturePatternNamed(const std::string& name) {
  if (name == "wood") return TexturePattern::Wood;
  if (name == "tiles") return TexturePattern::Tiles;
  if (name == "carpet") return TexturePattern::Carpet;
  if (name == "concrete") return TexturePattern::Concrete;
  if (name == "checker") return TexturePattern::Checker;
  throw engine::EngineError("unknown texture pattern \"" + name + "\" (wood, tiles, carpet, concrete or checker)");
}

}  // namespace render
