#pragma once
// Four-float vectors, 4 x 4 matrices and rectangles of the renderer.
#include <array>

#include "platform/engine/Math.h"

namespace render {

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(Vec4, Vec4) = default;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(Rect, Rect) = default;
};

// Acts on column vectors (x, y, z, 1); m[row][column].
struct Matrix4x4 {
  std::array<std::array<float, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

  static Matrix4x4 identity() { return {}; }
  static Matrix4x4 translate(engine::Vec3 t);
  // Translation, then rotation, then scale applied first: T * R * S.
  static Matrix4x4 TRS(engine::Vec3 translation, engine::Quat rotation, engine::Vec3 scale);

  float operator()(int row, int column) const { return m[row][column]; }
  friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
  friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;
  // The point (x, y, z, 1) through the upper three rows.
  engine::Vec3 multiplyPoint3x4(engine::Vec3 p) const;
};

}  // namespace render
