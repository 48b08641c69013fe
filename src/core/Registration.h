#pragma once

namespace wreckroom {

// Registrations with engine::types(), each made once (later calls do nothing).
// The game-state store, the shared float variable and the GameState names (library wr_gamestate).
void registerGameStateTypes();
// The game-flow components of core (library wr_core); registers the game-state types too.
void registerCoreComponents();

}  // namespace wreckroom
