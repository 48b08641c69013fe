#pragma once
// Plane detection: planes appear and grow as the phone's view covers the floor and furniture
// tops, a few times a second while tracking is good and the manager is enabled (disabling it
// stops detection; the planes found stay). Each plane is a scene object under the session
// origin made from `planePrefab` (its colliders are sized to the plane, so the engine's
// raycasts hit the plane) with an ArPlane added.
#include <map>
#include <vector>

#include "platform/ar/ArPlane.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Types.h"

namespace ar {

// The planes of one plane update. The pointers are valid while the handlers run; removed planes
// are taken away right after.
struct ArPlanesChangedEventArgs {
  std::vector<ArPlane*> added, updated, removed;
};

// A plane as the AR update reports it.
struct ArPlaneState {
  TrackableId id = 0;
  Pose sessionPose;
  engine::Vec2 size;
  std::vector<engine::Vec2> boundary;
};

class ArPlaneManager : public engine::Component {
 public:
  // Scene data: the template every plane object is made from (none: a bare object).
  engine::TemplateRef planePrefab;

  engine::Event<const ArPlanesChangedEventArgs&> planesChanged;

  // The tracked planes, oldest first.
  std::vector<ArPlane*> trackables() const;
  ArPlane* getPlane(TrackableId id) const;

 private:
  friend class ArSystem;
  // Creates, moves and removes plane objects under `origin`, then reports the change.
  void apply(engine::SceneObject& origin, const std::vector<ArPlaneState>& added,
             const std::vector<ArPlaneState>& updated, const std::vector<TrackableId>& removed);
  // Planes whose objects the game removed; they are dropped here.
  std::vector<TrackableId> takeLostPlanes();
  void place(ArPlane& plane, const ArPlaneState& state);

  std::map<TrackableId, engine::Ref<ArPlane>> m_planes;
};

}  // namespace ar
