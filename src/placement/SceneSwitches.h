#pragma once
// Showing and hiding objects that come from scene data and may be missing there.
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"

namespace wreckroom {

inline void setActiveIfPresent(const engine::Ref<engine::SceneObject>& o, bool active) {
  if (o) o->setActive(active);
}

}  // namespace wreckroom
