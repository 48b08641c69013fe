#pragma once
// Base of every behaviour attached to a scene object. The runtime calls the lifecycle hooks, each
// inside the error boundary (Runtime::guarded): an exception is logged as an error and ends only
// that call.
//
// Lifecycle: awake once at creation (for objects built from data, once the whole tree exists and
// its fields are set); onEnable / onDisable each time the component becomes active-and-enabled or
// stops being so; start once, at the beginning of the first step in which it is active and
// enabled; update, fixedUpdate and lateUpdate while it is; the trigger hooks for the overlaps of
// the colliders on its object; onDestroyed once, when it is torn down at the end of the step in
// which its removal was requested. A removal request disables it at once: no hook but
// onDestroyed follows.
// A method that does not say how it fails does not fail.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace engine {

class Runtime;
class SceneObject;
class Transform;
class Log;
class Time;

class Component : public Tracked {
 public:
  virtual ~Component() = default;

  SceneObject& object() const { return *m_object; }
  Transform& transform() const;
  Runtime& runtime() const;
  Log& log() const;
  const Time& time() const;

  bool enabled() const { return m_enabled; }
  // Runs onEnable or onDisable at once when that changes whether it is active and enabled.
  void setEnabled(bool enabled);
  // Enabled, not being removed, and its scene object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Registered type name (or the C++ name for unregistered types); used in log lines.
  std::string typeName() const;
  // Writes the warning "<type name> on '<object name>': <what>", for scene data that lacks what
  // the component needs.
  void warning(std::string_view what) const;

  // Starts a routine owned by this component: it runs now up to its first wait. Nothing happens
  // when the component's object is inactive or its removal was requested. An exception thrown by
  // the routine ends it and goes to the log.
  void startRoutine(Routine routine);
  void stopAllRoutines();

  // Requests removal of this component: references read none and onDisable runs at once; it is
  // torn down (onDestroyed) at the end of the step. Never fails; a second request does nothing.
  void destroy();

 protected:
  friend class Runtime;
  friend class SceneObject;
  friend class SceneData;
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
  virtual void onDestroyed() {}

 private:
  SceneObject* m_object = nullptr;
  bool m_enabled = true;
  bool m_awoken = false;
  bool m_live = false;  // has had onEnable without a matching onDisable
  bool m_started = false;
  bool m_destroyed = false;  // removal requested
  // The template instance this component was made as part of (0: none), for the scene writer.
  std::uint64_t m_partOf = 0;
  // Gets per-frame, physics and trigger calls: live, and no removal requested.
  bool receivesCalls() const { return m_live && !m_destroyed; }
};

}  // namespace engine
