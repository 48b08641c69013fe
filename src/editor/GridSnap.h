#pragma once
// The editor's grid: whole world units on every axis, the height too.
#include <cmath>

#include "platform/engine/Math.h"

namespace wreckroom {

// Each coordinate to the nearest whole number, an exact half to the even neighbour (2.5 → 2,
// 3.5 → 4, -2.5 → -2): the rounding mode the program runs in, which is round-to-nearest-even.
inline engine::Vec3 snapToGrid(engine::Vec3 p) {
  return {std::nearbyint(p.x), std::nearbyint(p.y), std::nearbyint(p.z)};
}

}  // namespace wreckroom
