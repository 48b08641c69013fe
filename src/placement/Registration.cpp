#include "placement/Registration.h"

#include "placement/MakeAppearOnPlane.h"
#include "placement/PlaceAndRotateObjectOnPlane.h"

namespace wreckroom {

void registerPlacementComponents() {
  auto& t = engine::types();
  t.component<MakeAppearOnPlane>("MakeAppearOnPlane").field("levels", &MakeAppearOnPlane::levels);
  t.component<PlaceAndRotateObjectOnPlane>("PlaceAndRotateObjectOnPlane")
      .field("m_PlacedPrefab", &PlaceAndRotateObjectOnPlane::m_PlacedPrefab)
      .field("parent", &PlaceAndRotateObjectOnPlane::parent);
}

}  // namespace wreckroom
