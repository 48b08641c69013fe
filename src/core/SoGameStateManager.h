#pragma once
// The game-state store: one shared asset ("GameStateManager") that every component loads by
// name, so all of them see the same state and the same change event.
#include "core/GameState.h"
#include "platform/engine/Event.h"
#include "platform/engine/SharedAsset.h"

namespace wreckroom {

inline constexpr const char* kGameStateManagerAsset = "GameStateManager";

class SoGameStateManager : public engine::SharedAsset {
 public:
  GameState gameState = GameState::MainMenu;
  // Raised with the new state after every change, synchronously, in subscription order.
  engine::Event<GameState> onGameStateChange;
  // True: a real toy car is tracked; false: the simulated car is played. Asset data only.
  bool isReal = true;

  // No event when `state` is already current; otherwise the state is stored before anyone hears.
  void UpdateGameState(GameState state);
  // Announces `newGameState` without comparing or storing it.
  void RaiseEvent(GameState newGameState);
  GameState getGameState() const { return gameState; }

 protected:
  // Every run starts in the main menu, whatever the stored data says.
  void onCreated() override { gameState = GameState::MainMenu; }
};

}  // namespace wreckroom
