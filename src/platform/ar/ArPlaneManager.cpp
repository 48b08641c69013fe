/*
 * Turns reported plane changes into scene objects, kept in a map by trackable id. One apply()
 * handles additions, then updates, raises a single event for the whole batch, and only then
 * destroys the removed planes. The map's Refs become empty when a plane object is destroyed
 * elsewhere; lookups then give null, and takeLostPlanes() drops those entries and returns their
 * ids.
 */
#include "platform/ar/ArPlaneManager.h"

#include "platform/engine/Runtime.h"
#include "platform/physics/Collider.h"

namespace ar {

std::vector<ArPlane*> ArPlaneManager::trackables() const {
  std::vector<ArPlane*> out;
  for (const auto& [id, plane] : m_planes)
    if (ArPlane* p = plane.getOrNull()) out.push_back(p);
  return out;
}

ArPlane* ArPlaneManager::getPlane(TrackableId id) const {
  auto it = m_planes.find(id);
  return it == m_planes.end() ? nullptr : it->second.getOrNull();
}

void ArPlaneManager::place(ArPlane& plane, const ArPlaneState& state) {
  plane.m_sessionPose = state.sessionPose;
  plane.m_size = state.size;
  plane.m_boundary = state.boundary;
  engine::Transform& t = plane.transform();
  t.setLocalPosition(state.sessionPose.position);
  t.setLocalRotation(state.sessionPose.rotation);
  // The template's colliders span the plane's rectangle; their thickness and height stay.
  for (physics::BoxCollider* box : plane.object().getComponents<physics::BoxCollider>()) {
    box->size.x = state.size.x;
    // The plane's size is two-dimensional, so its y is the extent along Z: a size of (2, 1.5)
    // gives a box 2 wide in x and 1.5 in z.
    box->size.z = state.size.y;
    box->center.x = 0;
    box->center.z = 0;
  }
}

void ArPlaneManager::apply(engine::SceneObject& origin, const std::vector<ArPlaneState>& added,
                           const std::vector<ArPlaneState>& updated, const std::vector<TrackableId>& removed) {
  ArPlanesChangedEventArgs args;
  for (const ArPlaneState& s : added) {
    engine::SceneObject& o = planePrefab ? runtime().instantiate(*planePrefab.value, &origin)
                                         : runtime().createObject("", &origin);
    o.setName("ArPlane " + std::to_string(s.id));
    ArPlane* plane = o.getComponent<ArPlane>();
    // The template may already carry an ArPlane; adding one only when it is absent avoids a
    // second.
    if (!plane) plane = &o.addComponent<ArPlane>();
    plane->m_id = s.id;
    place(*plane, s);
    m_planes[s.id] = plane;
    args.added.push_back(plane);
  }
  for (const ArPlaneState& s : updated)
    if (ArPlane* plane = getPlane(s.id)) {
      place(*plane, s);
      args.updated.push_back(plane);
    }
  for (TrackableId id : removed)
    if (ArPlane* plane = getPlane(id)) args.removed.push_back(plane);
  if (!args.added.empty() || !args.updated.empty() || !args.removed.empty()) {
    planesChanged.raiseGuarded([&](const std::exception& e) { log().exception("ArPlaneManager.planesChanged", e); },
                               args);
  }
  for (TrackableId id : removed) {
    // Looked up again because a handler may have destroyed the plane during the event.
    if (ArPlane* plane = getPlane(id)) plane->object().destroy();
    m_planes.erase(id);
  }
}

std::vector<TrackableId> ArPlaneManager::takeLostPlanes() {
  std::vector<TrackableId> lost;
  for (auto it = m_planes.begin(); it != m_planes.end();) {
    if (it->second) {
      ++it;
      continue;
    }
    lost.push_back(it->first);
    // Erasing returns the next iterator, so only the branch that keeps an entry advances by
    // itself.
    it = m_planes.erase(it);
  }
  return lost;
}

}  // namespace ar
