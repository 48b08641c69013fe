#pragma once
// Levels added to the catalogue for this run (level files given at start-up): template names that
// every level anchor lists after the catalogue of its scene data.
#include <string>
#include <vector>

#include "platform/engine/SharedAsset.h"

namespace wreckroom {

inline constexpr const char* kAddedLevelsAsset = "AddedLevels";

class AddedLevels : public engine::SharedAsset {
 public:
  std::vector<std::string> names;
};

}  // namespace wreckroom
