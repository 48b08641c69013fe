#pragma once
// On the level's object tagged "Level": the tries the level grants. The destruction score's round
// timer reads `currentTrys` when it runs out.
#include <cstdint>

#include "platform/engine/Component.h"

namespace wreckroom {

class Level : public engine::Component {
 public:
  std::int32_t maxTrys = 0;      // scene data
  std::int32_t currentTrys = 0;  // tries left; maxTrys from the first frame on

  // For controls and animations of the scene data.
  void addTry() { currentTrys += 1; }
  void subTry() {
    if (currentTrys > 0) currentTrys -= 1;
  }
  int getCurrentTrys() const { return currentTrys; }
  int getMaxTrys() const { return maxTrys; }

 protected:
  void start() override { currentTrys = maxTrys; }
};

}  // namespace wreckroom
