#pragma once
// Collision volumes. A collider follows its scene object's world pose and scale, takes part in
// the physics world while it is active and enabled, and moves with the nearest body on its object
// or a parent. A trigger collider does not collide; its overlaps are reported instead.
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace physics {

class Rigidbody;
class World;

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

// An axis-aligned box in world space.
struct Bounds {
  engine::Vec3 min, max;
  engine::Vec3 center() const { return (min + max) * 0.5f; }
  engine::Vec3 size() const { return max - min; }
};

// A collider's shape in world units (its object's scale applied).
struct ShapeSpec {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  engine::Vec3 halfExtents;  // box
  float radius = 0;          // sphere, capsule
  float cylinderHeight = 0;  // capsule: between the centres of its end spheres
  CapsuleDirection axis = CapsuleDirection::Y;
  friend bool operator==(const ShapeSpec&, const ShapeSpec&) = default;
};

class Collider : public engine::Component {
 public:
  engine::Vec3 center;  // in the object's local space
  bool isTrigger = false;

  // The body this collider moves with: the nearest active body on its object or a parent.
  Rigidbody* attachedBody() const;
  // World-space box around the collider at its object's current pose.
  Bounds bounds() const;
  // Shape with the object's current scale.
  ShapeSpec shapeSpec() const;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class World;
  virtual ShapeSpec shapeFor(engine::Vec3 scale) const = 0;
  std::uint64_t m_worldId = 0;  // registration in the physics world; 0 while outside it
};

class BoxCollider : public Collider {
 public:
  engine::Vec3 size = engine::Vec3::one();

 private:
  ShapeSpec shapeFor(engine::Vec3 scale) const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

 private:
  ShapeSpec shapeFor(engine::Vec3 scale) const override;
};

// `height` is the full length, end caps included; `direction` is the local axis it lies along.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  CapsuleDirection direction = CapsuleDirection::Y;

 private:
  ShapeSpec shapeFor(engine::Vec3 scale) const override;
};

}  // namespace physics
