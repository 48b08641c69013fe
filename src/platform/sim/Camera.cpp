/*
 * Pinhole projection, its inverse, and the rotations that tie the sensor's picture to the way the
 * phone is held. Image y runs down while sensor Y runs up, so project and unproject both flip that
 * sign and stay inverses of each other.
 */
#include "platform/sim/Camera.h"

#include <cmath>

namespace sim {

CameraIntrinsics CameraIntrinsics::resized(int newWidth, int newHeight) const {
  const float sx = static_cast<float>(newWidth) / static_cast<float>(width);
  const float sy = static_cast<float>(newHeight) / static_cast<float>(height);
  return {newWidth, newHeight, fx * sx, fy * sy, cx * sx, cy * sy};
}

float CameraIntrinsics::horizontalFieldOfView() const {
  return 2 * std::atan(static_cast<float>(width) / (2 * fx)) * engine::kRadToDeg;
}

std::optional<engine::Vec2> CameraIntrinsics::project(Vec3 p) const {
  // Besides dropping points behind the camera, this keeps the divisions below away from zero.
  if (p.z <= 1e-6f) return std::nullopt;
  return engine::Vec2{cx + fx * p.x / p.z, cy - fy * p.y / p.z};
}

Vec3 CameraIntrinsics::unproject(engine::Vec2 pixel) const { return {(pixel.x - cx) / fx, -(pixel.y - cy) / fy, 1}; }

Quat screenRoll(Hold hold) {
  switch (hold) {
    case Hold::LandscapeRight: return Quat::identity();
    case Hold::Portrait: return Quat::angleAxis(90, Vec3::forward());
    case Hold::LandscapeLeft: return Quat::angleAxis(180, Vec3::forward());
    case Hold::PortraitUpsideDown: return Quat::angleAxis(-90, Vec3::forward());
  }
  return Quat::identity();
}

Pose lookAt(Vec3 position, Vec3 target, Hold hold) {
  const Quat screen = Quat::lookRotation(target - position, Vec3::up());
  // With sensor × roll = screen, the sensor's rotation is the screen's times the inverse roll.
  return {position, (screen * screenRoll(hold).inverse()).normalized()};
}

}  // namespace sim
