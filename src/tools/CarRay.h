#pragma once
// The tap that pushes a simulated car: a pointer press this frame whose ray from the main camera
// hits an object on the car layer.
#include <limits>

#include "platform/engine/Engine.h"

namespace wreckroom {

inline constexpr int kCarLayer = 11;

// True when the primary pointer went down this frame and the ray from the main camera through it,
// cast on the layers of `layerMask` up to `maxDistance`, first hits an object of layer 11 (any
// such object, not only a given car). False without a main camera or a physics world.
bool tappedOnLayer(engine::Runtime& runtime, int layerMask, float maxDistance = std::numeric_limits<float>::infinity());

}  // namespace wreckroom
