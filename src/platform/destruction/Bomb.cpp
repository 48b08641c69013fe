/*
 * Explodes at once or after a wait. The blast pushes the dynamic bodies in range and records each
 * impulse, then hands the whole list to the breakable structures, which need the blow on both ends
 * of a link to tell whether it breaks.
 */
#include "platform/destruction/Bomb.h"

#include <vector>

#include "platform/destruction/Connectivity.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Rigidbody.h"

namespace destruction {

namespace {

// An object counts as under itself, so the bomb's own body is spared along with its children's.
bool isUnder(const engine::SceneObject& o, const engine::SceneObject& ancestor) {
  for (const engine::SceneObject* p = &o; p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

}  // namespace

void Bomb::explode(float delay) {
  if (delay > 0)
    startRoutine(explodeAfter(delay));
  else
    blast();
}

engine::Routine Bomb::explodeAfter(float delay) {
  co_await engine::waitSeconds(delay);
  blast();
}

void Bomb::blast() {
  const engine::Vec3 centre = transform().position();
  const engine::Vec3 pushFrom = centre - engine::Vec3::up() * upLift;
  std::vector<BodyImpulse> impulses;
  for (physics::Rigidbody* body : runtime().findObjectsOfType<physics::Rigidbody>()) {
    if (body->isKinematic || !body->isActiveAndEnabled() || isUnder(body->object(), object())) continue;
    const float distance = engine::distance(body->position(), centre);
    if (distance > radius) continue;
    engine::Vec3 direction = (body->position() - pushFrom).normalized();
    // A body exactly at the push point has no direction away from it.
    if (direction == engine::Vec3{}) direction = engine::Vec3::up();
    // Distance is taken from the bomb, not from the lowered push point: with force 100 and radius
    // 30, a body 15 away gets 50.
    const engine::Vec3 impulse = direction * (force * (1 - distance / radius));
    body->addForce(impulse, physics::ForceMode::Impulse);
    impulses.push_back({body, impulse});
  }
  for (Connectivity* structure : runtime().findObjectsOfType<Connectivity>())
    if (structure->isActiveAndEnabled()) structure->breakOverloadedLinks(impulses);
}

}  // namespace destruction
