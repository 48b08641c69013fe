#pragma once
// A trigger volume that starts the round at once when the car (an object on the car's physics
// layer) enters it.
#include "core/GameState.h"
#include "core/SoGameStateManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace wreckroom {

class StartPosition : public engine::Component {
 public:
  SoGameStateManager* gameStateManager = nullptr;
  GameState gameState = GameState::MainMenu;  // copy of the store's state

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onTriggerEnter(engine::Component& other) override;

 private:
  engine::ScopedSubscription m_subscription;
};

}  // namespace wreckroom
