/*
 * Gives game states their names, stores and announces their changes, and converts floats to score
 * text and integers. One name table serves both gameStateName and the type registration, so the
 * two cannot drift apart. A change enters through UpdateGameState, which ends in RaiseEvent.
 */
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/FloatVariabelSO.h"
#include "core/GameState.h"
#include "core/NumberText.h"
#include "core/Registration.h"
#include "core/SoGameStateManager.h"
#include "platform/engine/Types.h"

namespace wreckroom {

namespace {
// Indexed by the enumerator's value, so the order must follow GameState: entry 4 is "round".
constexpr std::array<const char*, 8> kStateNames = {
    "MainMenu", "ScanPlane", "PositionAndRotateLevel", "PutCarInPosition", "round", "wait", "GameWin", "GameLose"};
}  // namespace

std::string gameStateName(GameState state) {
  const auto i = static_cast<std::int32_t>(state);
  // The value is signed, so both ends are checked: -1 gives "GameState(-1)" and 8 gives
  // "GameState(8)".
  if (i >= 0 && i < static_cast<std::int32_t>(kStateNames.size())) return kStateNames[static_cast<std::size_t>(i)];
  return "GameState(" + std::to_string(i) + ")";
}

void registerGameStateTypes() {
  engine::types().registerModule("gamestate", [](engine::TypeRegistry& t) {
    t.enumeration<GameState>({{kStateNames[0], GameState::MainMenu},
                              {kStateNames[1], GameState::ScanPlane},
                              {kStateNames[2], GameState::PositionAndRotateLevel},
                              {kStateNames[3], GameState::PutCarInPosition},
                              {kStateNames[4], GameState::round},
                              {kStateNames[5], GameState::wait},
                              {kStateNames[6], GameState::GameWin},
                              {kStateNames[7], GameState::GameLose}});
    t.asset<SoGameStateManager>("SoGameStateManager")
        .field("gameState", &SoGameStateManager::gameState)
        .field("isReal", &SoGameStateManager::isReal);
    // RuntimeValue is not registered, because afterLoad fills it from InitialValue.
    t.asset<FloatVariabelSO>("FloatVariabelSO").field("InitialValue", &FloatVariabelSO::InitialValue);
  });
}

void SoGameStateManager::UpdateGameState(GameState state) {
  if (state == gameState) return;
  gameState = state;
  RaiseEvent(state);
}

void SoGameStateManager::RaiseEvent(GameState newGameState) { onGameStateChange.raise(newGameState); }

std::string generalText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";  // also for -0
  std::array<char, 32> buf{};
  // %.7G drops trailing zeros, so 2.50 reads "2.5"; a long result such as "-1.234568E-38" still
  // fits the buffer.
  std::snprintf(buf.data(), buf.size(), "%.7G", static_cast<double>(value));
  return buf.data();
}

std::int32_t truncateToInt32(float value) {
  if (std::isnan(value)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  // Both limits are exact in double, while float cannot hold 2147483647. So 2147483648.0 is seen
  // to be beyond the range and saturates, and -1.9 passes through to give -1.
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  const double v = std::trunc(static_cast<double>(value));
  if (v <= lo) return std::numeric_limits<std::int32_t>::min();
  if (v >= hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

}  // namespace wreckroom
