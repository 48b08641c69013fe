#pragma once
#include <cstdint>
#include <string>

namespace wreckroom {

// The game flow. Stored as a 32-bit signed integer; the values are part of scene data.
enum class GameState : std::int32_t {
  MainMenu = 0,
  ScanPlane = 1,
  PositionAndRotateLevel = 2,
  PutCarInPosition = 3,
  round = 4,
  wait = 5,
  GameWin = 6,
  GameLose = 7,
};

// The enumerator's name ("round", "GameWin", …); "GameState(<n>)" for other values.
std::string gameStateName(GameState state);

}  // namespace wreckroom
