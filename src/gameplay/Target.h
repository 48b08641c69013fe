#pragma once
// A zombie: a target of the level. The win condition lists the level's targets still standing.
#include "gameplay/InteractionType.h"
#include "platform/engine/Event.h"

namespace wreckroom {

class Target : public InteractionType {
 public:
  // Raised with this zombie at its hit.
  engine::Event<Target&> onDestroy;
};

}  // namespace wreckroom
