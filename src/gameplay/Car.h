#pragma once
// What the round gameplay knows of the car object (tagged "Player"): its physics layer and its
// in-field flag.
#include "platform/engine/SceneObject.h"

namespace wreckroom {

// The physics layer of the car object and its inner collider.
inline constexpr int kCarLayer = 11;

// The car's flag "inside the play field": that of its RealCar in real mode, of its VirtualArCar in
// simulated mode. Null when the car carries no such marker.
bool* inFieldFlag(engine::SceneObject& car, bool realMode);

}  // namespace wreckroom
