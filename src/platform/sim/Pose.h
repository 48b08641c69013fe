#pragma once
// Rigid poses and rays of the simulated room. The room frame follows the engine's conventions
// (left-handed, Y up, +Z forward, +X right) and measures in metres.
#include "platform/engine/Math.h"

namespace sim {

using engine::Quat;
using engine::Vec3;

struct Pose {
  Vec3 position;
  Quat rotation;

  // A point given in this pose's frame, in the frame the pose lives in.
  Vec3 apply(Vec3 local) const { return position + rotation * local; }
  Vec3 applyToDirection(Vec3 local) const { return rotation * local; }
  Vec3 inverseApply(Vec3 outer) const { return rotation.inverse() * (outer - position); }
  Vec3 inverseApplyToDirection(Vec3 outer) const { return rotation.inverse() * outer; }
  Pose inverse() const {
    const Quat r = rotation.inverse();
    return {r * -position, r};
  }
  // `local` given in this pose's frame, in the outer frame.
  Pose operator*(const Pose& local) const { return {apply(local.position), (rotation * local.rotation).normalized()}; }

  Vec3 forward() const { return rotation * Vec3::forward(); }
  Vec3 up() const { return rotation * Vec3::up(); }
  Vec3 right() const { return rotation * Vec3::right(); }
};

// `direction` has unit length.
struct Ray {
  Vec3 origin;
  Vec3 direction;
  Vec3 at(float distance) const { return origin + direction * distance; }
};

// A turn about the up axis by `degrees` (0 faces +Z, 90 faces +X).
inline Quat yawRotation(float degrees) { return Quat::angleAxis(degrees, Vec3::up()); }

// The heading of a direction in degrees about the up axis, as yawRotation takes it.
inline float headingOf(Vec3 direction) { return std::atan2(direction.x, direction.z) * engine::kRadToDeg; }

}  // namespace sim
