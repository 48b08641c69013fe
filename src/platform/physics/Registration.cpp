#include "platform/engine/Types.h"
#include "platform/physics/Physics.h"

namespace physics {

namespace {

template <class T>
engine::TypeRegistry::Builder<T> collider(const char* name) {
  return engine::types().component<T>(name).field("center", &Collider::center).field("isTrigger", &Collider::isTrigger);
}

}  // namespace

void registerComponents() {
  engine::types().enumeration<CapsuleDirection>(
      {{"X", CapsuleDirection::X}, {"Y", CapsuleDirection::Y}, {"Z", CapsuleDirection::Z}});
  collider<BoxCollider>("BoxCollider").field("size", &BoxCollider::size);
  collider<SphereCollider>("SphereCollider").field("radius", &SphereCollider::radius);
  collider<CapsuleCollider>("CapsuleCollider")
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
  engine::types()
      .component<Rigidbody>("Rigidbody")
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("mass", &Rigidbody::mass)
      .field("useGravity", &Rigidbody::useGravity);
}

}  // namespace physics
