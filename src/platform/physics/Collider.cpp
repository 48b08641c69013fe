#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Runtime.h"
#include "platform/physics/BulletSupport.h"
#include "platform/physics/World.h"

namespace physics {

namespace {

engine::Vec3 absolute(engine::Vec3 v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }
float component(engine::Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

Rigidbody* Collider::attachedBody() const { return World::bodyOf(object()); }

ShapeSpec Collider::shapeSpec() const { return shapeFor(transform().lossyScale()); }

Bounds Collider::bounds() const {
  btVector3 min, max;
  bullet::makeShape(shapeSpec())->getAabb(bullet::colliderPose(*this), min, max);
  return {bullet::fromBt(min), bullet::fromBt(max)};
}

void Collider::onEnable() { runtime().system<World>().add(*this); }

void Collider::onDisable() {
  if (World* w = runtime().findSystem<World>()) w->remove(*this);
}

ShapeSpec BoxCollider::shapeFor(engine::Vec3 scale) const {
  ShapeSpec s;
  s.kind = ShapeSpec::Kind::Box;
  s.halfExtents = absolute(engine::scale(size, scale)) * 0.5f;
  return s;
}

ShapeSpec SphereCollider::shapeFor(engine::Vec3 scale) const {
  const engine::Vec3 a = absolute(scale);
  ShapeSpec s;
  s.kind = ShapeSpec::Kind::Sphere;
  s.radius = std::abs(radius) * std::max({a.x, a.y, a.z});
  return s;
}

ShapeSpec CapsuleCollider::shapeFor(engine::Vec3 scale) const {
  const engine::Vec3 a = absolute(scale);
  const int axis = static_cast<int>(direction);
  ShapeSpec s;
  s.kind = ShapeSpec::Kind::Capsule;
  s.axis = direction;
  s.radius = std::abs(radius) * std::max(component(a, (axis + 1) % 3), component(a, (axis + 2) % 3));
  s.cylinderHeight = std::max(0.0f, std::abs(height) * component(a, axis) - 2 * s.radius);
  return s;
}

namespace bullet {

btTransform colliderPose(const Collider& c) {
  const engine::Transform& t = c.transform();
  return toBt(t.transformPoint(c.center), t.rotation());
}

std::unique_ptr<btCollisionShape> makeShape(const ShapeSpec& spec) {
  switch (spec.kind) {
    case ShapeSpec::Kind::Box: {
      auto box = std::make_unique<btBoxShape>(toBt(spec.halfExtents));
      // Bullet rounds box edges by the margin; keep it well inside thin boxes.
      const float thinnest = std::min({spec.halfExtents.x, spec.halfExtents.y, spec.halfExtents.z});
      box->setMargin(std::min(static_cast<btScalar>(CONVEX_DISTANCE_MARGIN), static_cast<btScalar>(thinnest * 0.5f)));
      return box;
    }
    case ShapeSpec::Kind::Sphere:
      return std::make_unique<btSphereShape>(spec.radius);
    case ShapeSpec::Kind::Capsule:
      switch (spec.axis) {
        case CapsuleDirection::X:
          return std::make_unique<btCapsuleShapeX>(spec.radius, spec.cylinderHeight);
        case CapsuleDirection::Y:
          return std::make_unique<btCapsuleShape>(spec.radius, spec.cylinderHeight);
        case CapsuleDirection::Z:
          return std::make_unique<btCapsuleShapeZ>(spec.radius, spec.cylinderHeight);
      }
  }
  throw engine::EngineError("unknown collider shape");
}

float volume(const ShapeSpec& spec) {
  const float ball = 4.0f / 3.0f * engine::kPi * spec.radius * spec.radius * spec.radius;
  switch (spec.kind) {
    case ShapeSpec::Kind::Box:
      return 8 * spec.halfExtents.x * spec.halfExtents.y * spec.halfExtents.z;
    case ShapeSpec::Kind::Sphere:
      return ball;
    case ShapeSpec::Kind::Capsule:
      return ball + engine::kPi * spec.radius * spec.radius * spec.cylinderHeight;
  }
  return 0;
}

}  // namespace bullet

}  // namespace physics
