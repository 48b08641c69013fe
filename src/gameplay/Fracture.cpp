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
  if (!o.children().empty()) o.children().front()->setActive(true);
  if (auto* look = o.getComponent<render::MeshRenderer>()) look->setEnabled(false);
  if (auto* box = intactBox(o)) box->setEnabled(false);
}

void StartFracture::awake() { checkFractureParts(*this); }

void StartFracture::onTriggerEnter(engine::Component& other) {
  if (movesWithABody(other)) swapForBrokenVersion(*this);
}

}  // namespace wreckroom
