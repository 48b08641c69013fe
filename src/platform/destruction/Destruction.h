#pragma once
// Breakable structures, blasts and ragdolls on the physics world.
#include "platform/destruction/Bomb.h"
#include "platform/destruction/Connectivity.h"
#include "platform/destruction/Ragdoll.h"

namespace destruction {

// Registers the destruction components with engine::types().
void registerComponents();

}  // namespace destruction
