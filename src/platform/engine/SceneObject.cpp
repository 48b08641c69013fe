/*
 * Derives world poses from local ones by walking up the parent chain, and keeps the object tree
 * consistent while objects are moved, switched on or off and given components. No world pose is
 * stored, so moving a parent moves everything below it without any update of the children. Changes
 * of parent or active flag first settle the tree's own fields and then tell the runtime, which
 * reads the new state.
 */
#include "platform/engine/SceneObject.h"

#include <algorithm>

#include "platform/engine/Runtime.h"

namespace engine {

// ---- Transform ----

Transform* Transform::parent() const {
  SceneObject* p = m_owner.parent();
  return p ? &p->transform() : nullptr;
}

// Applies scale, then rotation, then position, one level at a time up to the root. With position
// (1, 0, 0), scale 2 and no rotation, the local point (3, 0, 0) becomes (7, 0, 0) in the parent's
// space.
Vec3 Transform::transformPoint(Vec3 local) const {
  Vec3 inParent = m_localPosition + m_localRotation * scale(m_localScale, local);
  const Transform* p = parent();
  return p ? p->transformPoint(inParent) : inParent;
}

// Undoes transformPoint in the opposite order: the outermost parent first, then this object's
// position, rotation and scale.
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  const Transform* p = parent();
  Vec3 inParent = p ? p->inverseTransformPoint(world) : world;
  Vec3 v = m_localRotation.inverse() * (inParent - m_localPosition);
  auto inv = [](float s) { return s != 0 ? 1.0f / s : 0.0f; };
  return scale(v, {inv(m_localScale.x), inv(m_localScale.y), inv(m_localScale.z)});
}

Vec3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->transformPoint(m_localPosition) : m_localPosition;
}

void Transform::setPosition(Vec3 world) {
  const Transform* p = parent();
  m_localPosition = p ? p->inverseTransformPoint(world) : world;
}

Quat Transform::rotation() const {
  const Transform* p = parent();
  return p ? p->rotation() * m_localRotation : m_localRotation;
}

void Transform::setRotation(Quat world) {
  const Transform* p = parent();
  setLocalRotation(p ? p->rotation().inverse() * world : world);
}

// Multiplies axis by axis and leaves out the rotations between the levels: (2, 1, 1) above (3, 1,
// 1) gives (6, 1, 1).
Vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? engine::scale(p->lossyScale(), m_localScale) : m_localScale;
}

void Transform::rotate(Vec3 eulerDegrees) { setLocalRotation(m_localRotation * Quat::euler(eulerDegrees)); }

void Transform::lookAt(Vec3 worldTarget, Vec3 up) { setRotation(Quat::lookRotation(worldTarget - position(), up)); }

std::size_t Transform::childCount() const { return m_owner.children().size(); }

Transform& Transform::child(std::size_t i) const { return m_owner.children().at(i)->transform(); }

// ---- SceneObject ----

SceneObject::SceneObject(Runtime& runtime, std::string name) : m_runtime(runtime), m_name(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) throw EngineError("layer out of range: " + std::to_string(layer));
  m_layer = layer;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->m_parent)
    if (!o->m_activeSelf) return false;
  return true;
}

void SceneObject::setActive(bool active) {
  // Setting the same flag again must not stop routines or refresh the tree.
  if (m_activeSelf == active) return;
  m_activeSelf = active;
  if (!active) m_runtime.stopRoutinesInTree(*this);
  m_runtime.refreshLiveTree(*this);
}

void SceneObject::setParent(SceneObject* parent, bool worldPositionStays) {
  // Runs before anything is changed, so a refused call leaves the tree as it was. A cycle would
  // make the walks up the parent chain endless.
  for (SceneObject* p = parent; p; p = p->m_parent)
    if (p == this) throw EngineError("cannot parent '" + m_name + "' to its own descendant");
  // The world pose and active state depend on the parent chain, so they are taken before the links
  // change.
  Vec3 pos = m_transform.position();
  Quat rot = m_transform.rotation();
  Vec3 lossy = m_transform.lossyScale();
  bool wasActive = activeInHierarchy();
  if (m_parent) std::erase(m_parent->m_children, this);
  m_parent = parent;
  if (parent) {
    parent->m_children.push_back(this);
    m_scene = parent->m_scene;
  }
  if (worldPositionStays) {
    // These setters convert through the new parent, so they have to follow the relinking.
    m_transform.setPosition(pos);
    m_transform.setRotation(rot);
    Vec3 ps = parent ? parent->transform().lossyScale() : Vec3::one();
    // A world scale of 6 under a parent scale of 2 gives a local scale of 3. Under a parent scale
    // of 0 the world value is kept, which avoids a division by zero.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    m_transform.setLocalScale({div(lossy.x, ps.x), div(lossy.y, ps.y), div(lossy.z, ps.z)});
  }
  // The object's own flag has not changed, but moving between active and inactive parents can
  // still switch it in the hierarchy.
  if (wasActive != activeInHierarchy()) {
    if (wasActive) m_runtime.stopRoutinesInTree(*this);
    m_runtime.refreshLiveTree(*this);
  }
  // Under an object whose removal is pending: it goes with it, or it would outlive its parent.
  if (parent && parent->m_destroyed) m_runtime.destroy(*this);
}

Component& SceneObject::attach(std::unique_ptr<Component> c) {
  if (m_destroyed) throw EngineError("cannot add a component to removed object '" + m_name + "'");
  // The owner is set and the component stored before the runtime hears of it, so code run from
  // there finds it on its object. The reference is taken before the move empties `c`.
  c->m_object = this;
  Component& ref = *c;
  m_components.push_back(std::move(c));
  m_runtime.attached(ref);
  return ref;
}

void SceneObject::destroy() { m_runtime.destroy(*this); }

}  // namespace engine
