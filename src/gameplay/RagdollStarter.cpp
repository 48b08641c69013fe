/*
 * A player contact marks the walker as hit, switches the animator off and the ragdoll on; each
 * part is checked on its own, so a figure lacking one still does the rest.
 */
#include "gameplay/RagdollStarter.h"

#include "platform/engine/Runtime.h"
#include "platform/media/Animator.h"
#include "scenery/WayPoint.h"

namespace wreckroom {

void RagdollStarter::awake() {
  if (!object().getComponent<WayPoint>()) warning("no WayPoint on its object");
  if (!animator) warning("no animator");
  if (!skelett) warning("no skelett (its ragdoll)");
}

void RagdollStarter::onTriggerEnter(engine::Component& other) {
  if (!other.object().compareTag("Player")) return;
  log().write("***** activating Ragdoll");
  if (auto* walker = object().getComponent<WayPoint>()) walker->hasBeenHit = true;
  if (animator) animator->setEnabled(false);
  if (skelett) skelett->setActive(true);
}

}  // namespace wreckroom
