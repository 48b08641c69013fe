#pragma once
#include <string>

#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace engine {

class Runtime;
class SceneObject;
class Transform;
class Log;
class Time;

// Base of every behaviour attached to a scene object. The runtime calls the lifecycle hooks,
// each inside its own catch (an exception is logged and ends only that call).
class Component : public Tracked {
 public:
  virtual ~Component() = default;

  SceneObject& object() const { return *m_object; }
  Transform& transform() const;
  Runtime& runtime() const;
  Log& log() const;
  const Time& time() const;

  bool enabled() const { return m_enabled; }
  void setEnabled(bool enabled);
  // Enabled, and its scene object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Registered type name (or the C++ name for unregistered types); used in log lines.
  std::string typeName() const;

  // Starts a routine owned by this component: it runs now up to its first wait.
  void startRoutine(Routine routine);
  void stopAllRoutines();

  // Requests removal of this component at the end of the step; references read none at once.
  void destroy();

 protected:
  friend class Runtime;
  friend class SceneObject;
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void lateUpdate() {}
  // `other` is the other collider of the overlapping pair.
  virtual void onTriggerEnter(Component& /*other*/) {}
  virtual void onTriggerStay(Component& /*other*/) {}
  virtual void onTriggerExit(Component& /*other*/) {}
  virtual void onDestroy() {}

 private:
  SceneObject* m_object = nullptr;
  bool m_enabled = true;
  bool m_awoken = false;
  bool m_live = false;  // has had onEnable without a matching onDisable
  bool m_started = false;
  bool m_destroyed = false;  // removal requested
  // Gets per-frame, physics and trigger calls: live, and no removal requested.
  bool receivesCalls() const { return m_live && !m_destroyed; }
};

}  // namespace engine
