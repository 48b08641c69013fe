/*
 * Turns a screen point into world poses on tracked planes. ArSystem supplies the ray in session
 * space, each plane is tested in its own frame, where it is the surface y = 0, and the session
 * origin then carries the hit pose into the world.
 */
#include "platform/ar/ArRaycastManager.h"

#include <algorithm>

#include "platform/ar/ArPlaneManager.h"
#include "platform/ar/ArSessionOrigin.h"
#include "platform/ar/ArSystem.h"
#include "platform/engine/Runtime.h"

namespace ar {

bool ArRaycastManager::raycast(engine::Vec2 screenPoint, std::vector<ArRaycastHit>& hits, ArTrackableType) const {
  hits.clear();
  const ArSystem* system = runtime().findSystem<ArSystem>();
  const ArPlaneManager* planes = runtime().findObjectOfType<ArPlaneManager>();
  const ArSessionOrigin* origin = runtime().findObjectOfType<ArSessionOrigin>();
  if (!system || !planes || !origin) return false;
  const auto ray = system->sessionRayThroughScreenPoint(screenPoint);
  if (!ray) return false;
  const float scale = origin->scale();
  for (ArPlane* plane : planes->trackables()) {
    const Pose& p = plane->sessionPose();
    const engine::Vec3 o = p.inverseApply(ray->origin), d = p.inverseApplyToDirection(ray->direction);
    if (d.y >= -1e-6f || o.y <= 0) continue;  // planes are hit from above only
    // With o.y = 1.5 and d.y = -0.6, t is 2.5; at an origin scale of 100 the reported distance is
    // 250.
    const float t = -o.y / d.y;
    const engine::Vec3 local = o + d * t;
    if (!plane->containsPoint({local.x, local.z})) continue;
    const engine::Vec3 normal = p.up();
    engine::Vec3 across = ray->direction - normal * dot(ray->direction, normal);
    // A ray straight along the normal has no heading across the plane, so the plane's own forward
    // gives lookRotation a usable direction.
    if (across.sqrLength() < 1e-10f) across = p.forward();
    const Pose hitInSession{p.apply(local), engine::Quat::lookRotation(across, normal)};
    hits.push_back({origin->sessionToWorld(hitInSession), t * scale, plane->trackableId(), plane});
  }
  std::sort(hits.begin(), hits.end(), [](const ArRaycastHit& a, const ArRaycastHit& b) { return a.distance < b.distance; });
  return !hits.empty();
}

}  // namespace ar
