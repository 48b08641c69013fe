#include "placement/Registration.h"

#include "placement/MakeAppearOnPlane.h"
#include "placement/PlaceAndRotateObjectOnPlane.h"
#include "platform/engine/Types.h"

namespace wreckroom {

void registerPlacementComponents() {
  engine::types().registerModule("placement", [](engine::TypeRegistry& t) {
    t.component<MakeAppearOnPlane>("MakeAppearOnPlane").field("levels", &MakeAppearOnPlane::levels);
    t.component<PlaceAndRotateObjectOnPlane>("PlaceAndRotateObjectOnPlane")
        .field("m_PlacedPrefab", &PlaceAndRotateObjectOnPlane::m_PlacedPrefab)
        .field("parent", &PlaceAndRotateObjectOnPlane::parent);
  });
}

}  // namespace wreckroom
