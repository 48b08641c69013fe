#pragma once
// When the pieces of the destruction platform (chunks, ragdoll bones) count as resting.
#include "platform/physics/World.h"

namespace destruction {

// Below the speed gravity gives in this time: the solver leaves resting bodies a jitter that grows
// with gravity, so a fixed speed that suits metres keeps centimetre-scale pieces awake for ever.
inline constexpr float kRestingTime = 0.08f;

inline float restingSpeed(const physics::World& world) { return world.gravity().length() * kRestingTime; }

}  // namespace destruction
