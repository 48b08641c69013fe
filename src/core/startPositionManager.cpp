/*
 * Keeps the zone's sign in step with the game state by comparing it on every frame, while the
 * plain and animated looks change only when a caller switches them.
 */
#include "core/startPositionManager.h"

#include "platform/engine/Runtime.h"

namespace wreckroom {

namespace {
// A reference left empty is skipped, so a zone that lacks one of these parts still switches the
// others.
void setActive(const engine::Ref<engine::SceneObject>& o, bool active) {
  if (o) o->setActive(active);
}
}  // namespace

void startPositionManager::start() {
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
  if (!startPositionSign) log().warning("startPositionManager on '" + object().name() + "': no startPositionSign");
}

void startPositionManager::update() {
  setActive(startPositionSign, gameStateManager->gameState == GameState::PutCarInPosition);
}

void startPositionManager::turnOnStartingPosition() {
  setActive(StartpositPlaceHolder, false);
  setActive(AnimatedStartPosition, true);
}

void startPositionManager::turnOffStartingPosition() {
  setActive(StartpositPlaceHolder, true);
  setActive(AnimatedStartPosition, false);
}

}  // namespace wreckroom
