#pragma once
// Cameras as values: intrinsics, a pose and clip planes; the matrices GL draws with and the
// projection helpers that agree with them.
//
// Pixel coordinates are those of the picture drawn: origin at the bottom-left corner, x right,
// y up, pixel (i, j) covering [i, i + 1) x [j, j + 1) (its centre at i + 0.5, j + 0.5) — the
// same as engine screen points. The camera looks along its +Z with +X right and +Y up
// (left-handed, like the engine); a point at view coordinates (x, y, z), z > 0, lands on pixel
//   (fx * x / z + cx, fy * y / z + cy).
#include <optional>

#include "platform/engine/Math.h"
#include "platform/render/RenderMath.h"

namespace render {

struct CameraIntrinsics {
  float fx = 0, fy = 0, cx = 0, cy = 0;  // pixels
  int width = 0, height = 0;             // the picture they are given for

  // Square pixels, principal point at the centre.
  static CameraIntrinsics fromVerticalFov(float degrees, int width, int height);
  // The vertical field of view of a lens of `focalLengthMm` over a sensor `sensorHeightMm` high.
  static float verticalFovFromFocalLength(float focalLengthMm, float sensorHeightMm);
  float verticalFovDegrees() const;
  float horizontalFovDegrees() const;
  // The same camera drawing a picture of another size (the field of view is kept).
  CameraIntrinsics scaledTo(int newWidth, int newHeight) const;
  friend bool operator==(const CameraIntrinsics&, const CameraIntrinsics&) = default;
};

struct Ray {
  engine::Vec3 origin;
  engine::Vec3 direction;  // unit length
  engine::Vec3 at(float distance) const { return origin + direction * distance; }
};

struct CameraView {
  engine::Vec3 position;
  engine::Quat rotation;
  CameraIntrinsics intrinsics;
  float nearClip = 1;
  float farClip = 5000;

  // World to view coordinates (+Z forward).
  Matrix4x4 viewMatrix() const;
  // View coordinates to GL clip space; with `flipRows` the picture is drawn upside down, so
  // that a read-back gives the top row first.
  Matrix4x4 projectionMatrix(bool flipRows = false) const;

  // The point in view coordinates.
  engine::Vec3 toView(engine::Vec3 world) const;
  // Pixel (x, y) and the distance along the view axis (z); none behind the camera.
  std::optional<engine::Vec3> worldToPixel(engine::Vec3 world) const;
  // The ray from the camera position through a pixel position.
  Ray pixelToRay(engine::Vec2 pixel) const;
  // The point on the ray through `pixel` at `depth` along the view axis.
  engine::Vec3 pixelToWorld(engine::Vec2 pixel, float depth) const;
};

}  // namespace render
