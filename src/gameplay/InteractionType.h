#pragma once
// The base of everything the car can interact with: zombies and obstacles. Data may also give a
// plain interaction kind to an object (the parent of a breakable cluster, for the destruction
// score).
#include <cstdint>

#include "core/FloatVariabelSO.h"
#include "core/SoGameStateManager.h"
#include "platform/engine/Component.h"

namespace ui {
class Text;
}

namespace wreckroom {

class InteractionType : public engine::Component {
 public:
  enum class InteractionTypes : std::int32_t { Destroy = 0, Avoid = 1 };

  // Loaded by name at creation, replacing any scene value.
  FloatVariabelSO* destructionScore = nullptr;
  InteractionTypes type = InteractionTypes::Destroy;  // scene data
  // Points added (Destroy) or taken away (Avoid) at a hit; scene data.
  float score = 0;
  SoGameStateManager* gameStateManager = nullptr;

 protected:
  // Subclasses run this first in their own creation hook.
  void awake() override;

  bool inRound() const { return gameStateManager->gameState == GameState::round; }
  // Adds `points` to the destruction score and shows the new value, followed by a blank, on the
  // text of the scene object "ScoreText"; returns that text (none, with a warning, when the scene
  // has no such text: the score changes all the same).
  ui::Text* addToScore(float points);
};

}  // namespace wreckroom
