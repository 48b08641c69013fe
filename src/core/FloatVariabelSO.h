#pragma once
// One float shared by name between components; the game's only instance is the destruction
// score ("DestructionScore").
#include "platform/engine/SharedAsset.h"

namespace wreckroom {

inline constexpr const char* kDestructionScoreAsset = "DestructionScore";

class FloatVariabelSO : public engine::SharedAsset {
 public:
  float InitialValue = 0;
  // The working value; not stored. Written directly, without an event.
  float RuntimeValue = 0;

 protected:
  void afterLoad() override { RuntimeValue = InitialValue; }
};

}  // namespace wreckroom
