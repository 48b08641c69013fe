#include "platform/ar/ArSessionOrigin.h"


namespace ar {

namespace {

bool isUnder(const engine::Transform& t, const engine::Transform& ancestor) {
  for (const engine::Transform* p = t.parent(); p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

}  // namespace

void ArSessionOrigin::MakeContentAppearAt(engine::Transform& content, engine::Vec3 position, engine::Quat rotation) {
  // With O the origin, P the wanted pose and C the content's pose (all in the world), the new
  // origin is C · P⁻¹ · O: whatever the session saw at P is then seen where the content stands.
  const Pose contentPose{content.position(), content.rotation()};
  const Pose shift = contentPose * Pose{position, rotation}.inverse();
  engine::Transform& origin = transform();
  const Pose newOrigin = shift * Pose{origin.position(), origin.rotation()};
  origin.setPosition(newOrigin.position);
  origin.setRotation(newOrigin.rotation);
  if (isUnder(content, origin)) {
    content.setPosition(contentPose.position);
    content.setRotation(contentPose.rotation);
  }
}

float ArSessionOrigin::scale() const { return transform().localScale().z; }

Pose ArSessionOrigin::sessionToWorld(const Pose& session) const {
  return {transform().transformPoint(session.position), (transform().rotation() * session.rotation).normalized()};
}

Pose ArSessionOrigin::worldToSession(const Pose& world) const {
  return {transform().inverseTransformPoint(world.position),
          (transform().rotation().inverse() * world.rotation).normalized()};
}

}  // namespace ar
