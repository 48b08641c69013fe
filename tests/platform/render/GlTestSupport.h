#pragma once
// One headless GL context and renderer per test program (a context takes a while to come up),
// and helpers that look for things in read-back pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/render/GlContext.h"
#include "platform/render/Renderer.h"

namespace rendertest {

inline render::HeadlessGlContext& context() {
  static render::HeadlessGlContext shared;
  return shared;
}

inline render::Renderer& renderer() {
  context();
  static render::Renderer shared;
  return shared;
}

// Tests that draw: the shared context is current before the test body runs.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override { renderer(); }
};

struct Picture {
  int width = 0, height = 0;
  std::vector<render::Color32> pixels;  // bottom row first
  render::Color32 at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

inline Picture readBack(render::OffscreenTarget& target) {
  Picture p{target.width(), target.height(), {}};
  p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
  target.readColor(p.pixels);
  return p;
}

// The centre of the pixels that match, none when no pixel does.
inline std::optional<engine::Vec2> centroid(const Picture& p, const std::function<bool(render::Color32)>& match) {
  double sx = 0, sy = 0;
  long n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (match(p.at(x, y))) {
        sx += x + 0.5;
        sy += y + 0.5;
        ++n;
      }
  if (n == 0) return std::nullopt;
  return engine::Vec2{static_cast<float>(sx / n), static_cast<float>(sy / n)};
}

inline bool near(render::Color32 c, int r, int g, int b, int tolerance = 3) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

// A camera 150 units above the floor, 250 back, looking down at the floor ahead.
inline render::CameraView roomCamera(int width = 640, int height = 480) {
  const engine::Vec3 eye{20, 150, -250};
  return {eye, engine::Quat::lookRotation(engine::Vec3{0, 0, 60} - eye),
          render::CameraIntrinsics::fromVerticalFov(48, width, height), 1, 5000};
}

inline render::DrawItem item(const render::MeshShape& shape, engine::Vec3 at, render::SurfaceMaterial material,
                             engine::Quat rotation = engine::Quat::identity()) {
  return {render::sharedMesh(shape), render::Matrix4x4::TRS(at, rotation, engine::Vec3::one()), std::move(material)};
}

inline render::SurfaceMaterial unlit(engine::Color c) {
  render::SurfaceMaterial m;
  m.color = c;
  m.lit = false;
  return m;
}

}  // namespace rendertest
