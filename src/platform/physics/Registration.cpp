#include "platform/engine/Types.h"
#include "platform/physics/Physics.h"

namespace physics {

namespace {

template <class T>
engine::TypeRegistry::Builder<T> collider(engine::TypeRegistry& t, const char* name) {
  return t.component<T>(name).field("center", &Collider::center).field("isTrigger", &Collider::isTrigger);
}

}  // namespace

void registerComponents() {
  engine::types().registerModule("physics", [](engine::TypeRegistry& t) {
    t.enumeration<CapsuleDirection>(
        {{"X", CapsuleDirection::X}, {"Y", CapsuleDirection::Y}, {"Z", CapsuleDirection::Z}});
    collider<BoxCollider>(t, "BoxCollider").field("size", &BoxCollider::size);
    collider<SphereCollider>(t, "SphereCollider").field("radius", &SphereCollider::radius);
    collider<CapsuleCollider>(t, "CapsuleCollider")
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
    t.component<Rigidbody>("Rigidbody")
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("mass", &Rigidbody::mass)
        .field("useGravity", &Rigidbody::useGravity);
  });
}

}  // namespace physics
