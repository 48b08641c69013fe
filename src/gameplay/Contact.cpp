/*
 * Decides by the collider's attached body; a component that is no collider gives false.
 */
#include "gameplay/Contact.h"

#include "platform/physics/Collider.h"

namespace wreckroom {

bool movesWithABody(const engine::Component& other) {
  const auto* collider = dynamic_cast<const physics::Collider*>(&other);
  return collider && collider->attachedBody();
}

}  // namespace wreckroom
