#pragma once
// Colliders, bodies, trigger reports and raycasts on Bullet.
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/World.h"

namespace physics {

// Registers the physics components with engine::types() (once; later calls do nothing).
void registerComponents();

}  // namespace physics
