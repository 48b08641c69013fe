#pragma once
// Scene objects and their transforms. An object has a name, a tag, a physics layer (0-31), an
// active flag of its own and a parent; it is active in the hierarchy when it and all its parents
// are. Objects are made and owned by the runtime (Runtime::createObject, templates, scenes).
// A method that does not say how it fails does not fail.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace engine {

class Runtime;
class SceneObject;
class Template;

// Local pose relative to the parent; world pose derived through the parent chain.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : m_owner(owner) {}

  SceneObject& object() const { return m_owner; }
  Transform* parent() const;

  Vec3 localPosition() const { return m_localPosition; }
  void setLocalPosition(Vec3 p) { m_localPosition = p; }
  Quat localRotation() const { return m_localRotation; }
  void setLocalRotation(Quat q) { m_localRotation = q.normalized(); }
  Vec3 localScale() const { return m_localScale; }
  void setLocalScale(Vec3 s) { m_localScale = s; }
  Vec3 localEulerAngles() const { return m_localRotation.eulerAngles(); }
  void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::euler(e)); }

  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
  Vec3 lossyScale() const;
  void setPositionAndRotation(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
  }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  // Scales of 0 along an axis make the inverse give 0 along it.
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }
  void rotate(Vec3 eulerDegrees);  // about the object's own axes
  void lookAt(Vec3 worldTarget, Vec3 up = Vec3::up());

  std::size_t childCount() const;
  // Throws std::out_of_range when there is no child `i`.
  Transform& child(std::size_t i) const;

 private:
  SceneObject& m_owner;
  Vec3 m_localPosition;
  Quat m_localRotation;
  Vec3 m_localScale = Vec3::one();
};

class SceneObject : public Tracked {
 public:
  SceneObject(Runtime& runtime, std::string name);
  ~SceneObject();

  Runtime& runtime() const { return m_runtime; }
  Transform& transform() { return m_transform; }
  const Transform& transform() const { return m_transform; }

  const std::string& name() const { return m_name; }
  void setName(std::string n) { m_name = std::move(n); }
  const std::string& tag() const { return m_tag; }
  void setTag(std::string t) { m_tag = std::move(t); }
  bool compareTag(std::string_view t) const { return m_tag == t; }
  int layer() const { return m_layer; }
  // Throws EngineError for layers outside 0-31.
  void setLayer(int layer);
  // The scene this object belongs to (kKeptSceneName once kept across loads).
  const std::string& sceneName() const { return m_scene; }
  // The template this object was instantiated from; null when it was not.
  const Template* instanceOf() const { return m_template; }

  bool activeSelf() const { return m_activeSelf; }
  bool activeInHierarchy() const;
  // Runs the enable or disable calls of the components below it at once; hiding it ends the
  // routines they own.
  void setActive(bool active);

  SceneObject* parent() const { return m_parent; }
  const std::vector<SceneObject*>& children() const { return m_children; }
  // Keeps the world pose when `worldPositionStays`. Throws EngineError when `parent` is this object
  // or one of its descendants. Under a parent whose removal was requested, the object is removed too.
  void setParent(SceneObject* parent, bool worldPositionStays = true);

  // Creates the component: awake at once, then onEnable when the object is active. Throws
  // EngineError when the object's removal was requested.
  template <class T, class... Args>
  T& addComponent(Args&&... args);
  // Lookups skip components whose removal was requested; they give null when nothing matches.
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  // On this object and below it, in hierarchy order (depth first).
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

  // Requests removal of this object and its children: references read none, lookups miss them
  // and their components' onDisable runs at once; they are torn down at the end of the step.
  // Never fails; a second request does nothing.
  void destroy();

 private:
  friend class Runtime;
  friend class SceneData;
  Component& attach(std::unique_ptr<Component> c);

  Runtime& m_runtime;
  Transform m_transform{*this};
  std::string m_name;
  std::string m_tag = "Untagged";
  std::string m_scene;
  int m_layer = 0;
  bool m_activeSelf = true;
  bool m_destroyed = false;
  // Template instances, for the scene writer: the root knows its template and its instance id;
  // the objects made with it know the id of the instance they were made as part of (0: none).
  const Template* m_template = nullptr;
  std::uint64_t m_instanceId = 0;
  std::uint64_t m_partOf = 0;
  SceneObject* m_parent = nullptr;
  std::vector<SceneObject*> m_children;
  std::vector<std::unique_ptr<Component>> m_components;
};

template <class T>
T* SceneObject::getComponent() const {
  for (const auto& c : m_components)
    if (!c->m_destroyed)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
  std::vector<T*> out;
  for (const auto& c : m_components)
    if (!c->m_destroyed)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = getComponent<T>()) return t;
  for (SceneObject* child : m_children)
    if (!child->m_destroyed)
      if (auto* t = child->getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  out = getComponents<T>();
  for (SceneObject* child : m_children)
    if (!child->m_destroyed)
      for (T* t : child->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::getComponentInParent() const {
  for (const SceneObject* o = this; o; o = o->m_parent)
    if (auto* t = o->getComponent<T>()) return t;
  return nullptr;
}

template <class T, class... Args>
T& SceneObject::addComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T&>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
}

}  // namespace engine
