#pragma once
// Obstacles of kind Avoid: hitting one during a round costs its score and counts against the star
// rating. An `Obstacle` (a house) is swapped for its broken version, its first child, when
// anything moving touches it; an `ObstacleNotHouse` (a fence, a barrier) disappears when the car
// touches it. Of kind Destroy neither ever reacts.
#include "gameplay/GameModeDestroy.h"
#include "gameplay/InteractionType.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SceneRefs.h"

namespace ui {
class Text;
}

namespace wreckroom {

// What both kinds of obstacle hold.
class ObstacleBase : public InteractionType {
 public:
  engine::Ref<ui::Text> scoreText;     // the text on "ScoreText", looked up at the hit
  engine::TemplateRef brickParticles;  // the debris effect made at the hit; scene data
  engine::Ref<engine::SceneObject> brickParticlesInstanz;
  bool hasBeenActivated = false;                 // an obstacle reacts once only
  engine::Ref<GameModeDestroy> gameModeDestroy;  // the first in the scene, found at creation

 protected:
  void awake() override;
  // The start of a hit: once only, in a round, of kind Avoid.
  bool canBeHit() const { return !hasBeenActivated && inRound() && type == InteractionTypes::Avoid; }
  // Marks the hit, makes the debris where `other` touched, takes the score away.
  void takeHit(const engine::Component& other);
};

class Obstacle : public ObstacleBase {
 protected:
  void awake() override;
  void onTriggerStay(engine::Component& other) override;
};

class ObstacleNotHouse : public ObstacleBase {
 protected:
  void awake() override;
  void onTriggerStay(engine::Component& other) override;
};

}  // namespace wreckroom
