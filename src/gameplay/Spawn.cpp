/*
 * Puts instantiation behind a check for an empty template reference; replaced start zones stay in
 * the container as inactive children.
 */
#include "gameplay/Spawn.h"

#include <vector>

#include "platform/engine/SceneData.h"

namespace wreckroom {

engine::SceneObject* spawnAt(engine::Runtime& runtime, const engine::TemplateRef& what, engine::Vec3 position,
                             engine::SceneObject* parent) {
  if (!what) return nullptr;
  return &runtime.instantiate(*what.value, position, engine::Quat::identity(), parent);
}

engine::SceneObject* replaceStartZones(engine::Runtime& runtime, engine::SceneObject& container,
                                       const engine::TemplateRef& zone, engine::Vec3 position) {
  // Copied before the new zone joins, so the loop cannot switch that one off.
  const std::vector<engine::SceneObject*> zones = container.children();
  for (engine::SceneObject* z : zones) z->setActive(false);
  return spawnAt(runtime, zone, position, &container);
}

}  // namespace wreckroom
