#include "gameplay/Registration.h"

#include "gameplay/GameModeDestroy.h"
#include "gameplay/Target.h"
#include "platform/engine/Types.h"

namespace wreckroom {

void registerGameplayComponents() {
  engine::types().registerModule("gameplay", [](engine::TypeRegistry& t) {
    t.enumeration<InteractionType::InteractionTypes>(
        {{"Destroy", InteractionType::InteractionTypes::Destroy}, {"Avoid", InteractionType::InteractionTypes::Avoid}});
    t.component<Target>("Target").field("type", &Target::type).field("score", &Target::score);
    t.component<GameModeDestroy>("GameModeDestroy")
        .field("TargetList", &GameModeDestroy::TargetList)
        .method("findAllTargets", &GameModeDestroy::findAllTargets);
  });
}

}  // namespace wreckroom
