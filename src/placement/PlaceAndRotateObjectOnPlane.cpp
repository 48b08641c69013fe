/*
 * Instantiates the configured car template at a given position and keeps a reference to the newest
 * instance; without a template it only logs a warning.
 */
#include "placement/PlaceAndRotateObjectOnPlane.h"

#include "platform/engine/Runtime.h"

namespace wreckroom {

void PlaceAndRotateObjectOnPlane::spawnARCarAtPosition(engine::Vec3 position) {
  if (!m_PlacedPrefab) {
    log().warning("PlaceAndRotateObjectOnPlane on '" + object().name() + "': no car template (placedPrefab)");
    return;
  }
  spawnedObject = &runtime().instantiate(*m_PlacedPrefab.value, position, engine::Quat::identity(), parent.getOrNull());
}

}  // namespace wreckroom
