#pragma once
// The level anchor on "AR Session Origin": puts the chosen level of the catalogue into the room.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/SceneRefs.h"

namespace wreckroom {

class MakeAppearOnPlane : public engine::Component {
 public:
  // The catalogue, in level order: entry i is level number i + 1. Scene data.
  std::vector<engine::TemplateRef> levels;
  // 1-based number of the level being played; 0 until a level has been chosen.
  int currentLevelNumber = 0;

  int CurrentLevelNumber() const { return currentLevelNumber; }
};

}  // namespace wreckroom
