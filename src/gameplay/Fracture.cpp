/*
 * Replaces an intact object by its broken child, at the first touch or after several counted hits.
 * StartFracture swaps straight from its enter callback, while SturdyFracture counts hits in its
 * stay callback and calls the same swap at the last one. The two free functions accept any
 * component, so other classes can use them on their own objects.
 */
#include "gameplay/Fracture.h"

#include <vector>

#include "gameplay/Contact.h"
#include "platform/engine/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"

namespace wreckroom {

namespace {
// The intact body's box: the first solid one (a trigger box may be its trigger volume as well),
// else the first.
physics::BoxCollider* intactBox(const engine::SceneObject& o) {
  const std::vector<physics::BoxCollider*> boxes = o.getComponents<physics::BoxCollider>();
  for (physics::BoxCollider* box : boxes)
    if (!box->isTrigger) return box;
  return boxes.empty() ? nullptr : boxes.front();
}
}  // namespace

void checkFractureParts(const engine::Component& c) {
  const engine::SceneObject& o = c.object();
  if (o.children().empty()) c.warning("no first child (its broken version)");
  if (!o.getComponent<render::MeshRenderer>()) c.warning("no MeshRenderer (its intact look)");
  if (!intactBox(o)) c.warning("no BoxCollider");
}

void swapForBrokenVersion(const engine::Component& c) {
  engine::SceneObject& o = c.object();
  // The swap only sets fixed states, so running it again for a later touch asks for the same
  // result.
  if (!o.children().empty()) o.children().front()->setActive(true);
  if (auto* look = o.getComponent<render::MeshRenderer>()) look->setEnabled(false);
  if (auto* box = intactBox(o)) box->setEnabled(false);
}

void StartFracture::awake() { checkFractureParts(*this); }

void StartFracture::onTriggerEnter(engine::Component& other) {
  if (movesWithABody(other)) swapForBrokenVersion(*this);
}

void SturdyFracture::awake() {
  StartFracture::awake();
  m_store = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
  if (hitsToBreak < 1) warning("hitsToBreak below 1; it breaks at its first hit");
}

void SturdyFracture::onEnable() {
  // The start of a round makes the next hit possible; the hit count itself is kept across rounds.
  m_stateSubscription = m_store->onGameStateChange.add([this](GameState s) {
    if (s == GameState::round) m_hitThisRound = false;
  });
}

// With hitsToBreak at 2, the first hit raises the count to 1 and shows the damaged look. A touch
// in a later round raises it to 2, hides that look and swaps; from then on the first test returns
// at once. Using the stay callback lets a body that already rests in the volume count when a round
// begins.
void SturdyFracture::onTriggerStay(engine::Component& other) {
  if (m_hits >= hitsToBreak || m_hitThisRound || m_store->gameState != GameState::round || !movesWithABody(other))
    return;
  m_hitThisRound = true;
  if (++m_hits < hitsToBreak) {
    if (damagedLook) damagedLook->setActive(true);
    return;
  }
  if (damagedLook) damagedLook->setActive(false);
  swapForBrokenVersion(*this);
}

}  // namespace wreckroom
