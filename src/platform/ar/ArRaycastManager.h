#pragma once
// Raycasts from a screen point against the detected planes: the ray is the AR camera's ray
// through the camera pixel under that point (what the display shows there), and it hits a
// plane only inside the plane's boundary, from above.
#include <vector>

#include "platform/ar/ArPlane.h"
#include "platform/ar/ArTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace ar {

enum class ArTrackableType { PlaneWithinPolygon };

struct ArRaycastHit {
  // World pose of the hit: +Y along the plane's normal, +Z along the ray's heading across the
  // plane (so content placed with it faces away from the viewer).
  Pose pose;
  float distance = 0;  // world units from the camera
  TrackableId trackableId = 0;
  engine::Ref<ArPlane> plane;
};

class ArRaycastManager : public engine::Component {
 public:
  // Refills `hits`, nearest first; true when anything was hit.
  bool raycast(engine::Vec2 screenPoint, std::vector<ArRaycastHit>& hits,
               ArTrackableType types = ArTrackableType::PlaneWithinPolygon) const;
};

}  // namespace ar
