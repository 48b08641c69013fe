#pragma once
// What the placement controls ask of the start zone, without linking the game flow's library
// (wr_core links placement, so placement cannot link it back): locking the level in place shows
// the start zone's placeholder instead of its animated look. The start-zone manager
// (startPositionManager) implements it; its users find the first active one in the loaded scenes.
#include "platform/engine/Runtime.h"

namespace wreckroom {

class StartZoneSwitch {
 public:
  // The placeholder shown, the animated start zone hidden.
  virtual void turnOffStartingPosition() = 0;

 protected:
  ~StartZoneSwitch() = default;
};

// Null when there is none.
inline StartZoneSwitch* findStartZoneSwitch(const engine::Runtime& runtime) {
  return runtime.findObjectOfType<StartZoneSwitch>();
}

}  // namespace wreckroom
