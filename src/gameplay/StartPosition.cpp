/*
 * Turns a car contact into the round state and mirrors the store's state while enabled.
 */
#include "gameplay/StartPosition.h"

#include "gameplay/Car.h"
#include "platform/engine/Runtime.h"

namespace wreckroom {

void StartPosition::awake() { gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset); }

void StartPosition::onEnable() {
  // Needs awake's pointer. The state is copied first because the event reports only later changes;
  // onDisable ends the subscription, which holds this object.
  gameState = gameStateManager->gameState;
  m_subscription = gameStateManager->onGameStateChange.add([this](GameState s) { gameState = s; });
}

void StartPosition::onDisable() { m_subscription.release(); }

void StartPosition::onTriggerEnter(engine::Component& other) {
  log().write("Hallo");
  if (other.object().layer() == kCarLayer && gameStateManager->gameState != GameState::round)
    gameStateManager->UpdateGameState(GameState::round);
}

}  // namespace wreckroom
