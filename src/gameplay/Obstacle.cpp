/*
 * Handles hits on obstacles, which cost points and lower the obstacle count. Both kinds check
 * canBeHit, share takeHit and then differ in how they vanish: one swaps to its broken version, the
 * other is destroyed.
 */
#include "gameplay/Obstacle.h"

#include "gameplay/Contact.h"
#include "gameplay/Fracture.h"
#include "gameplay/Spawn.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

void ObstacleBase::awake() {
  InteractionType::awake();
  gameModeDestroy = runtime().findObjectOfType<GameModeDestroy>();
  if (!gameModeDestroy) warning("no GameModeDestroy in the scene to count its hit");
  if (!brickParticles) warning("no brickParticles template");
}

void ObstacleBase::takeHit(const engine::Component& other) {
  // Stay reports repeat while the touch lasts; this flag makes canBeHit refuse the later ones, so
  // the points are taken once.
  hasBeenActivated = true;
  brickParticlesInstanz = spawnAt(runtime(), brickParticles, other.transform().position());
  // The score is negated here: a score of 10 turns a total of 50 into 40.
  scoreText = addToScore(-score);
}

void Obstacle::awake() {
  ObstacleBase::awake();
  checkFractureParts(*this);
}

void Obstacle::onTriggerStay(engine::Component& other) {
  if (!canBeHit() || !movesWithABody(other)) return;
  takeHit(other);
  swapForBrokenVersion(*this);
  if (gameModeDestroy) gameModeDestroy->currentNumberOfObstacles -= 1;
}

void ObstacleNotHouse::awake() {
  ObstacleBase::awake();
  if (!object().parent()) warning("no parent object; it is removed on its own at the hit");
}

void ObstacleNotHouse::onTriggerStay(engine::Component& other) {
  // Unlike Obstacle, this needs the car's own tag, so falling pieces do not count.
  if (!canBeHit() || !other.object().compareTag("Player")) return;
  takeHit(other);
  // A barrier goes with everything it is made of.
  engine::SceneObject* parent = object().parent();
  if (parent && parent->compareTag("Schranke"))
    parent->destroy();
  else
    object().destroy();
  if (gameModeDestroy) gameModeDestroy->reduceNumberOfObstacleForScoreCalculation();
}

}  // namespace wreckroom
