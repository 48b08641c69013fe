#pragma once
// The play field: a trigger volume of the level. It tells the car whether its inner collider is
// inside; when the car leaves, a new start zone is put where it left and the round ends at once.
#include "core/SoGameStateManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRefs.h"

namespace wreckroom {

class Boundary : public engine::Component {
 public:
  engine::TemplateRef spawnZone;  // a start zone; scene data
  SoGameStateManager* gameStateManager = nullptr;

 protected:
  void awake() override;
  void onTriggerEnter(engine::Component& other) override;
  void onTriggerExit(engine::Component& other) override;

 private:
  void setCarInField(const engine::SceneObject& innerCollider, bool inField);
};

}  // namespace wreckroom
