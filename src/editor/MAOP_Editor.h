#pragma once
// Places the editor's building area once on a detected plane: the first touch that hits a plane
// (inside its polygon) makes the area appear at the nearest hit, snapped to the grid, with the
// stored turn. On "AR Session Origin", beside the session origin and the plane raycaster.
#include <vector>

#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"

namespace wreckroom {

class MAOP_Editor : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> m_Content;  // scene data: the building area
  engine::Quat m_Rotation;                     // scene data: the area's turn in session space
  bool isAlreadyPlaced = false;
  engine::Ref<ar::ArSessionOrigin> m_SessionOrigin;
  engine::Ref<ar::ArRaycastManager> m_RaycastManager;

  engine::Quat rotation() const { return m_Rotation; }
  // Stores the turn and, once the session origin is known, shows the area turned in place.
  void setRotation(engine::Quat r);

 protected:
  void awake() override;
  void update() override;

 private:
  // The session origin takes world rotations of the world as it stands, so the stored turn is
  // composed with the origin's own rotation.
  void appearAt(engine::Vec3 position);
  std::vector<ar::ArRaycastHit> m_hits;
};

}  // namespace wreckroom
