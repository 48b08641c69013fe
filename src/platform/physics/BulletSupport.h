#pragma once
// Conversions between engine and Bullet values, and Bullet shapes for colliders (library-internal).
#include <btBulletDynamicsCommon.h>

#include <memory>

#include "platform/engine/Math.h"
#include "platform/physics/Collider.h"

namespace physics::bullet {

inline btVector3 toBt(engine::Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(engine::Quat q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform toBt(engine::Vec3 p, engine::Quat q) { return btTransform(toBt(q), toBt(p)); }
inline engine::Vec3 fromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline engine::Quat fromBt(const btQuaternion& q) {
  return engine::Quat{static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
                      static_cast<float>(q.w())}
      .normalized();
}

// The collider's world pose: its centre and its object's rotation.
btTransform colliderPose(const Collider& c);
std::unique_ptr<btCollisionShape> makeShape(const ShapeSpec& spec);
float volume(const ShapeSpec& spec);

}  // namespace physics::bullet

namespace physics::bullet {

// Bodies are never massless: a massless body would be static to Bullet.
inline constexpr float kMinimumMass = 1e-6f;

}  // namespace physics::bullet
