/*
 * Makes the built-in sprites by testing points against shapes. Each shape is a function that says
 * whether a point of the unit square, y up, lies inside it. draw() samples that function into a
 * white picture with coverage in alpha, and builtInSprite() picks the shape by name and keeps the
 * finished picture.
 */
#include "platform/ui/Sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "platform/engine/Math.h"

namespace ui {

namespace {

// Pixels along each side of the square pictures.
constexpr int kSize = 128;

// Coverage of each pixel by a shape given as "inside" at a point of the unit square, from
// 4 x 4 samples a pixel.
std::shared_ptr<const render::Texture2D> draw(const std::function<bool(float, float)>& inside) {
  auto image = std::make_shared<render::Texture2D>(kSize, kSize);
  std::uint8_t* out = image->rawTextureData().data();
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x, out += 4) {
      int hits = 0;
      // Samples sit at the centres of a 4 x 4 grid in the pixel: the first is 0.125 of a pixel in
      // from its edge, the last 0.875.
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          hits += inside((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4) / kSize,
                         (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4) / kSize);
      out[0] = out[1] = out[2] = 255;
      // The 16 samples map to 0 to 255: 8 hits give 8 * 255 / 16 = 127, a half-covered edge pixel.
      out[3] = static_cast<std::uint8_t>(hits * 255 / 16);
    }
  }
  image->apply();
  return image;
}

bool inStar(float x, float y) {
  // Ten corners, alternating outer and inner radius, the first pointing up.
  std::array<engine::Vec2, 10> p;
  // Corners are 36 degrees apart, starting at 90; even ones lie at radius 0.5 and odd ones at
  // 0.19.
  for (int i = 0; i < 10; ++i) {
    const float a = engine::kPi / 2 + static_cast<float>(i) * engine::kPi / 5;
    const float r = i % 2 ? 0.19f : 0.5f;
    p[static_cast<std::size_t>(i)] = {0.5f + r * std::cos(a), 0.52f + r * std::sin(a)};
  }
  bool in = false;
  // Counts the edges crossed to the right of the point; an odd count means inside. The first test
  // passes just for edges whose ends differ in y, so the division cannot be by zero.
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
  }
  return in;
}

// A padlock: a rounded body with the shackle's arch over it; open, the shackle stands raised and
// its right leg is out of the body.
bool inPadlock(float x, float y, bool open) {
  const float r = 0.06f;
  // How far the point lies beyond the body's inner box, which is smaller by the corner radius on
  // each side. At (0.78, 0.5) both are 0.04, and 0.0032 is within 0.0036, so the point is inside.
  const float dx = std::max(std::abs(x - 0.5f) - (0.3f - r), 0.0f),
              dy = std::max(std::abs(y - 0.3f) - (0.22f - r), 0.0f);
  if (dx * dx + dy * dy <= r * r) return true;  // the body, 0.2 to 0.8 across, 0.08 to 0.52 up
  const float lift = open ? 0.14f : 0.0f;
  const float cy = 0.62f + lift, outer = 0.22f, inner = 0.13f;
  const float d = std::hypot(x - 0.5f, y - cy);
  if (y >= cy) return d <= outer && d >= inner;  // the arch
  // Closed legs reach down to 0.5, a little into the body's top at 0.52, so no gap shows. Open,
  // the right leg stops at 0.76 - 0.04 = 0.72, clear of the body.
  const bool leftLeg = x >= 0.5f - outer && x <= 0.5f - inner && y >= 0.5f;
  const bool rightLeg = x >= 0.5f + inner && x <= 0.5f + outer && y >= (open ? cy - 0.04f : 0.5f);
  return leftLeg || rightLeg;
}

}  // namespace

std::shared_ptr<const render::Texture2D> builtInSprite(const std::string& name) {
  static std::map<std::string, std::shared_ptr<const render::Texture2D>> made;
  // Each shape is sampled once; later calls return the same pointer.
  if (auto it = made.find(name); it != made.end()) return it->second;
  std::function<bool(float, float)> shape;
  if (name == "circle") {
    shape = [](float x, float y) { return (x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f) <= 0.25f; };
  } else if (name == "rounded") {
    shape = [](float x, float y) {
      const float r = 0.2f;
      const float dx = std::max(std::abs(x - 0.5f) - (0.5f - r), 0.0f),
                  dy = std::max(std::abs(y - 0.5f) - (0.5f - r), 0.0f);
      return dx * dx + dy * dy <= r * r;
    };
  } else if (name == "frame") {
    // The distance to the nearest edge is under 0.06, a border of about 7.7 of the 128 pixels.
    shape = [](float x, float y) { return std::min({x, y, 1 - x, 1 - y}) < 0.06f; };
  } else if (name == "star") {
    shape = inStar;
  } else if (name == "ring") {
    shape = [](float x, float y) {
      // Distances are compared squared, which spares the root: the ring lies between radii 0.38
      // and 0.5.
      const float d = (x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f);
      return d <= 0.25f && d >= 0.38f * 0.38f;
    };
  } else if (name == "lock") {
    shape = [](float x, float y) { return inPadlock(x, y, false); };
  } else if (name == "lockOpen") {
    shape = [](float x, float y) { return inPadlock(x, y, true); };
  } else {
    return nullptr;
  }
  return made.emplace(name, draw(shape)).first->second;
}

}  // namespace ui
