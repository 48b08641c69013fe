#pragma once
// Effects and start zones are made from templates at a world position, with no rotation.
#include "platform/engine/Math.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneRefs.h"

namespace wreckroom {

// The new object, or null when `what` names no template (the caller warned about it at load).
// Throws engine::EngineError when the template cannot be built.
engine::SceneObject* spawnAt(engine::Runtime& runtime, const engine::TemplateRef& what, engine::Vec3 position,
                             engine::SceneObject* parent = nullptr);

// Deactivates every child of the start-zone container and makes `zone` its new child at
// `position`: the new current start zone. Null when `zone` names no template.
engine::SceneObject* replaceStartZones(engine::Runtime& runtime, engine::SceneObject& container,
                                       const engine::TemplateRef& zone, engine::Vec3 position);

}  // namespace wreckroom
