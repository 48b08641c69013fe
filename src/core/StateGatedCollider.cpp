/*
 * Switches a collider on or off at each game-state change, as the subclass's colliderActiveIn
 * decides.
 */
#include "core/StateGatedCollider.h"

#include "platform/engine/Runtime.h"
#include "platform/physics/Collider.h"

namespace wreckroom {

// Must run before onEnable, which uses the pointer unchecked.
void StateGatedCollider::awake() {
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
}

void StateGatedCollider::onEnable() {
  m_subscription = gameStateManager->onGameStateChange.add([this](GameState s) { GameStateWasUpdated(s); });
}

void StateGatedCollider::onDisable() { m_subscription.release(); }

void StateGatedCollider::GameStateWasUpdated(GameState state) {
  auto* collider = object().getComponent<physics::Collider>();
  if (!collider) {
    log().warning(typeName() + " on '" + object().name() + "': no collider on its object");
    return;
  }
  // Works both ways: for ColliderOnlyActivInRound, entering round enables the collider and GameWin
  // disables it.
  collider->setEnabled(colliderActiveIn(state));
}

}  // namespace wreckroom
