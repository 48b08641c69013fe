#pragma once
// The placement canvas on the level's placeholder: a world-space canvas in the room, tapped
// through the AR camera, with buttons that turn the level left and right and lock it in place.
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

class placeholderUIManager : public engine::Component {
 public:
  engine::Ref<ui::Canvas> canvas;             // on the same object, found at creation
  engine::Ref<render::Camera> ARCamera;       // the main camera, taken at creation
  engine::Ref<ui::Button> turnRightButton;    // scene data: turns by -turningDegree
  engine::Ref<ui::Button> turnLeftButton;     // scene data: turns by +turningDegree
  engine::Ref<ui::Button> locklevelPosition;  // scene data: locks or unlocks the level
  float turningDegree = 10;                   // scene data

 protected:
  void awake() override;

 private:
  void turnBy(float degrees);
  void toggleLock();
};

}  // namespace wreckroom
