/*
 * Runs the delayed explosion of a prop and the removal of its effect. A touch, the start setting
 * or a neighbour's blast all lead to startExplosion, which arms the prop and starts the explode
 * routine. The effect component is independent and only times its own end.
 */
#include "gameplay/Explosive.h"

#include "gameplay/Contact.h"
#include "gameplay/Spawn.h"
#include "platform/destruction/Bomb.h"
#include "platform/engine/Runtime.h"
#include "platform/media/Animator.h"

namespace wreckroom {

void prop_explosive::awake() {
  if (!object().getComponent<destruction::Bomb>()) warning("no Bomb on its object; it explodes without a blast");
  if (!explosionParticles) warning("no explosionParticles template");
}

void prop_explosive::start() {
  if (explodesAfterTime) startExplosion();
}

void prop_explosive::onTriggerEnter(engine::Component& other) {
  if (!movesWithABody(other)) return;
  log().write("entered Trigger");
  startExplosion();
}

void prop_explosive::startExplosion() {
  // Armed at once, not at the blast, so that neighbours going off during the wait pass over this
  // prop.
  m_isArmed = true;
  if (auto* animator = object().getComponent<media::Animator>()) {
    log().write("playing anim");
    animator->SetBool("gotTriggered", true);
  }
  startRoutine(explode(timeBeforeExplosion));
}

engine::Routine prop_explosive::explode(float time) {
  co_await engine::waitSeconds(time);
  // In the world, not under the prop, so that it outlives it.
  spawnAt(runtime(), explosionParticles, transform().position());
  if (auto* bomb = object().getComponent<destruction::Bomb>()) bomb->explode(0);
  setOffNeighbours();
  // Comes last, since the steps above still use this prop's position, bomb and reach.
  object().destroy();
}

// With a reach of 5 and props at 0, 4 and 8, the first sets off only the second, which reaches the
// third after its own delay. The limit itself counts as within reach, and a reach of 0 or less
// turns the chain off.
void prop_explosive::setOffNeighbours() {
  if (chainReach <= 0) return;
  const engine::Vec3 here = transform().position();
  for (prop_explosive* other : runtime().findObjectsOfType<prop_explosive>()) {
    if (other == this || other->m_isArmed || !other->isActiveAndEnabled()) continue;
    if (engine::distance(other->transform().position(), here) <= chainReach) other->startExplosion();
  }
}

void explosionEffect::start() { startRoutine(endExplosion(lengthOfExplosionEffect)); }

engine::Routine explosionEffect::endExplosion(float length) {
  co_await engine::waitSeconds(length);
  object().destroy();
}

}  // namespace wreckroom
