#pragma once
// A preview of the car effects for the scene designers: a dropdown lists the effect objects
// tagged "carA"; the selected one plays, stops, and steps to the next or previous, and while
// `activObject` is active the effects follow the tracked car.
//
// The detector keeps no car marker of its own, so the preview follows the car collider tagged
// "Player" (the object the car's ground position moves) once the detector object is present.
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/media/Media.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

class FillDrowdownList : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> carAnimations;  // tagged "carA", first frame
  std::vector<std::string> animationNames;                      // their names, in the same order
  engine::Ref<ui::Text> nameOfAnimation, labelDropdown;         // scene data
  engine::Ref<ui::Dropdown> dropDown;                           // scene data
  engine::Ref<engine::SceneObject> labelFromDropdown;           // tagged "LabelForDrop"
  engine::Ref<engine::SceneObject> animationObject;             // the selected effect object
  engine::Ref<media::ParticleSystem> currentAnimation;
  engine::Ref<engine::SceneObject> animationPlace;  // "ObjectDetector", looked up every frame
  engine::Vec3 pos;                                 // the car's last position
  engine::Ref<engine::SceneObject> activObject;     // scene data
  engine::Ref<engine::SceneObject> spawnedObject;   // the car followed

  void nextWasClicked() { step(+1); }
  void previousWasClicked() { step(-1); }
  void playAnimation();
  // Stops every effect; the last one becomes the current effect.
  void stopAnimation();

 protected:
  void start() override;
  void update() override;

 private:
  void step(int by);
  void select(int index);
};

}  // namespace wreckroom
