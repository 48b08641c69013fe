/*
 * Two small records that satisfy SaveRecord: each lists its fields by name and address, through
 * which SaveUtility both reads and fills them.
 */
#pragma once
// Records of the save-file self-tests.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "persistence/SaveRecord.h"

namespace persistence {

struct WeaponInfo {
  std::string weaponID;
  std::int32_t durability = 0;

  static constexpr std::string_view typeName = "WeaponInfo";
  // The pointers refer to this very object, so the array must not outlive it.
  auto fields() {
    return std::array{RecordField{"weaponID", &weaponID}, RecordField{"durability", &durability}};
  }
  bool operator==(const WeaponInfo&) const = default;
};

// Has one field of each type RecordFieldRef can hold.
struct testData {
  std::string greeting;
  std::int32_t number = 0;
  bool booli = false;

  static constexpr std::string_view typeName = "testData";
  auto fields() {
    return std::array{RecordField{"greeting", &greeting}, RecordField{"number", &number},
                      RecordField{"booli", &booli}};
  }
  bool operator==(const testData&) const = default;
};

}  // namespace persistence
