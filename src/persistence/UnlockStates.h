#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "persistence/SaveRecord.h"

namespace persistence {

// The progress file's name in the persistent data folder.
inline constexpr std::string_view kProgressFileName = "saveFile.dat";

// The player's progress as the save file holds it.
struct unlockStates {
  std::int32_t highestUnlockedLevel = 0;

  static constexpr std::string_view typeName = "unlockStates";
  auto fields() { return std::array{RecordField{"highestUnlockedLevel", &highestUnlockedLevel}}; }
  bool operator==(const unlockStates&) const = default;
};

}  // namespace persistence
