#include "gameplay/InteractionType.h"

#include "platform/engine/Runtime.h"

namespace wreckroom {

void InteractionType::awake() {
  destructionScore = &runtime().assets().load<FloatVariabelSO>(kDestructionScoreAsset);
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
}

}  // namespace wreckroom
