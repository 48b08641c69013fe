#pragma once
// The common part of the state-gated colliders: on every state change, the collider on the
// component's own object is enabled exactly in the states the subclass names. Being enabled
// does not apply the current state: until the next change the collider keeps its authored setting.
#include "core/SoGameStateManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace wreckroom {

class StateGatedCollider : public engine::Component {
 public:
  SoGameStateManager* gameStateManager = nullptr;

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  virtual bool colliderActiveIn(GameState state) const = 0;

 private:
  void GameStateWasUpdated(GameState state);
  engine::ScopedSubscription m_subscription;
};

// Enabled while the car is placed and the flick awaited.
class ColiderOnlyActivInPutCarInPosition : public StateGatedCollider {
 protected:
  bool colliderActiveIn(GameState state) const override {
    return state == GameState::wait || state == GameState::PutCarInPosition;
  }
};

// Enabled during the round only.
class ColliderOnlyActivInRound : public StateGatedCollider {
 protected:
  bool colliderActiveIn(GameState state) const override { return state == GameState::round; }
};

}  // namespace wreckroom
