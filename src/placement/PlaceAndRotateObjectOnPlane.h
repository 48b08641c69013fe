#pragma once
// Creates the simulated car on the level in the simulated-car mode. Sits on "AR Session Origin".
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SceneRefs.h"

namespace wreckroom {

class PlaceAndRotateObjectOnPlane : public engine::Component {
 public:
  // The simulated-car template; it carries the tag "Player". Scene data.
  engine::TemplateRef m_PlacedPrefab;
  // The object under which cars are created. Scene data.
  engine::Ref<engine::SceneObject> parent;
  // The car most recently created.
  engine::Ref<engine::SceneObject> spawnedObject;

  const engine::TemplateRef& placedPrefab() const { return m_PlacedPrefab; }
  void setPlacedPrefab(engine::TemplateRef prefab) { m_PlacedPrefab = prefab; }

  // A new car at `position` (world), unturned. An earlier car stays: the callers remove it.
  void spawnARCarAtPosition(engine::Vec3 position);
};

}  // namespace wreckroom
