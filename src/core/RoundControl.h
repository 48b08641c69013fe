#pragma once
// What the level catalogue and the play-field boundary ask of the round flow controller, without
// linking the controller's library (wr_core links placement and gameplay, so they cannot link it
// back): the catalogue sets the push count to 0 when a level is chosen, replaced or retried; the
// boundary ends the round when the car leaves the field. The controller (UIManger) implements
// it; its users find the first one in the loaded scenes, as they would find the controller.
#include "platform/engine/Runtime.h"

namespace wreckroom {

class RoundControl {
 public:
  // numberOfPushes = 0.
  virtual void resetNumberOfPushes() = 0;
  // Ends the round at the next frame that counts (see UIManger's round-end watch).
  virtual void endCurrentRound() = 0;

 protected:
  ~RoundControl() = default;
};

// The first active one in the loaded scenes (objects kept across loads included); null when none.
inline RoundControl* findRoundControl(const engine::Runtime& runtime) {
  return runtime.findObjectOfType<RoundControl>();
}

}  // namespace wreckroom
