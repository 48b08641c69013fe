#pragma once
// Who touched a trigger. The physics world reports every collider that overlaps a trigger, the
// floor and the level's other fixed colliders too; the reactions to "anything that touches"
// (obstacles, props, fractures, the start zone's animation) count only what moves with a body:
// the car, falling pieces, ragdolls.
#include "platform/engine/Component.h"

namespace wreckroom {

// `other`, the collider a trigger report names, moves with a physical body (dynamic or kinematic).
bool movesWithABody(const engine::Component& other);

}  // namespace wreckroom
