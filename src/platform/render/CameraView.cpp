/*
 * Does the pinhole arithmetic between world points, pixels and GL clip space. A world point goes
 * through toView and is then scaled by the focal lengths over its depth; the pixel functions run
 * the same steps backwards and rotate the result into the world. The projection matrix encodes the
 * same pixel mapping, so a change to one has to be made in the other.
 */
#include "platform/render/CameraView.h"

#include <cmath>

namespace render {

using engine::Vec3;

CameraIntrinsics CameraIntrinsics::fromVerticalFov(float degrees, int width, int height) {
  // Half the height over the tangent of half the angle: 90 degrees on 480 rows gives 240 / 1 = 240
  // pixels.
  const float fy = 0.5f * static_cast<float>(height) / std::tan(0.5f * degrees * engine::kDegToRad);
  return {fy, fy, 0.5f * static_cast<float>(width), 0.5f * static_cast<float>(height), width, height};
}

float CameraIntrinsics::verticalFovFromFocalLength(float focalLengthMm, float sensorHeightMm) {
  return 2.0f * std::atan(0.5f * sensorHeightMm / focalLengthMm) * engine::kRadToDeg;
}

float CameraIntrinsics::verticalFovDegrees() const {
  return 2.0f * std::atan(0.5f * static_cast<float>(height) / fy) * engine::kRadToDeg;
}

float CameraIntrinsics::horizontalFovDegrees() const {
  return 2.0f * std::atan(0.5f * static_cast<float>(width) / fx) * engine::kRadToDeg;
}

CameraIntrinsics CameraIntrinsics::scaledTo(int newWidth, int newHeight) const {
  // Each axis scales by its own ratio, so going from 640 x 480 to 1280 x 480 doubles fx and cx and
  // leaves fy and cy alone. The present width and height must not be zero.
  const float sx = static_cast<float>(newWidth) / static_cast<float>(width);
  const float sy = static_cast<float>(newHeight) / static_cast<float>(height);
  return {fx * sx, fy * sy, cx * sx, cy * sy, newWidth, newHeight};
}

Matrix4x4 CameraView::viewMatrix() const {
  // The inverse of the camera's pose: turn back, then move back.
  const Matrix4x4 turnBack = Matrix4x4::TRS({}, rotation.inverse(), Vec3::one());
  // The right-hand factor acts first: the position is subtracted, then the rotation undone, as in
  // toView.
  return turnBack * Matrix4x4::translate(-position);
}

Matrix4x4 CameraView::projectionMatrix(bool flipRows) const {
  // Clip w is the view depth z; x and y follow the pixel mapping, so that window coordinates
  // equal the pixel coordinates of the intrinsics. View space is left-handed like GL's
  // normalised device space, so no axis changes sign.
  const auto w = static_cast<float>(intrinsics.width);
  const auto h = static_cast<float>(intrinsics.height);
  const float n = nearClip, f = farClip;
  const float flip = flipRows ? -1.0f : 1.0f;
  Matrix4x4 p;
  // Maps pixel 0 to -1 and pixel w to +1 after the division by z; a centred cx makes the third
  // entry 0.
  p.m[0] = {2 * intrinsics.fx / w, 0, 2 * intrinsics.cx / w - 1, 0};
  // The flip negates both the scale and the offset, so an off-centre cy is mirrored along with the
  // picture. It also reverses the winding of triangles on screen.
  p.m[1] = {0, flip * 2 * intrinsics.fy / h, flip * (2 * intrinsics.cy / h - 1), 0};
  // Depth n gives clip z = -n and depth f gives +f, which become -1 and +1 after division by w.
  // The two planes must differ.
  p.m[2] = {0, 0, (f + n) / (f - n), -2 * f * n / (f - n)};
  p.m[3] = {0, 0, 1, 0};
  return p;
}

Vec3 CameraView::toView(Vec3 world) const { return rotation.inverse() * (world - position); }

std::optional<Vec3> CameraView::worldToPixel(Vec3 world) const {
  const Vec3 v = toView(world);
  // Rejects the camera's own plane too, before the division by z.
  if (v.z <= 0) return std::nullopt;
  return Vec3{intrinsics.fx * v.x / v.z + intrinsics.cx, intrinsics.fy * v.y / v.z + intrinsics.cy, v.z};
}

Ray CameraView::pixelToRay(engine::Vec2 pixel) const {
  // The point seen one unit ahead; normalising it makes Ray::at measure true distance along the
  // ray, not depth.
  const Vec3 view{(pixel.x - intrinsics.cx) / intrinsics.fx, (pixel.y - intrinsics.cy) / intrinsics.fy, 1};
  return {position, (rotation * view).normalized()};
}

Vec3 CameraView::pixelToWorld(engine::Vec2 pixel, float depth) const {
  // Depth runs along the axis, not the ray: a pixel fx to the right of cx at depth 10 gives x =
  // 10, about 14.1 from the camera.
  const Vec3 view{(pixel.x - intrinsics.cx) / intrinsics.fx * depth, (pixel.y - intrinsics.cy) / intrinsics.fy * depth,
                  depth};
  return position + rotation * view;
}

}  // namespace render
