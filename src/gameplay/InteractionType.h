#pragma once
// The base of everything the car can interact with: zombies and obstacles.
#include <cstdint>

#include "core/FloatVariabelSO.h"
#include "core/SoGameStateManager.h"
#include "platform/engine/Component.h"

namespace wreckroom {

class InteractionType : public engine::Component {
 public:
  enum class InteractionTypes : std::int32_t { Destroy = 0, Avoid = 1 };

  // Loaded by name at creation, replacing any scene value.
  FloatVariabelSO* destructionScore = nullptr;
  InteractionTypes type = InteractionTypes::Destroy;  // scene data
  float score = 0;                                    // scene data
  SoGameStateManager* gameStateManager = nullptr;

 protected:
  // Subclasses run this first in their own creation hook.
  void awake() override;
};

}  // namespace wreckroom
