#pragma once
// Carried by start zones: shows the start-zone sign while the car is to be placed, and switches
// the zone between its plain and its animated look.
#include "core/SoGameStateManager.h"
#include "core/StartZoneSwitch.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"

namespace wreckroom {

class startPositionManager : public engine::Component, public StartZoneSwitch {
 public:
  engine::Ref<engine::SceneObject> startPositionSign;      // scene data
  SoGameStateManager* gameStateManager = nullptr;          // loaded on the first frame
  engine::Ref<engine::SceneObject> StartpositPlaceHolder;  // scene data
  engine::Ref<engine::SceneObject> AnimatedStartPosition;  // scene data

  void turnOnStartingPosition();
  void turnOffStartingPosition() override;

 protected:
  void start() override;
  void update() override;
};

}  // namespace wreckroom
