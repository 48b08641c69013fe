#pragma once
// The physics world: one per runtime (runtime.system<physics::World>()). Each physics step it
// carries out the body moves requested since the last step, runs the simulation, then reports
// trigger overlaps: entry on the first step of an overlap, stay on each later step, exit on the
// first step without it, to the components of both objects. A collider that leaves the world
// (removed, deactivated or disabled) drops its overlaps without an exit report.
#include <limits>
#include <memory>

#include "platform/engine/Math.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Rigidbody.h"

namespace physics {

struct RaycastHit {
  engine::Vec3 point;
  engine::Vec3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  engine::SceneObject* object = nullptr;
};

class World : public engine::System {
 public:
  explicit World(engine::Runtime& runtime);
  ~World() override;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  void physicsStep(float dt) override;

  engine::Vec3 gravity() const;
  void setGravity(engine::Vec3 g);
  // Whether raycasts hit trigger colliders; on by default.
  bool queriesHitTriggers() const;
  void setQueriesHitTriggers(bool hit);

  // Nearest hit along the ray within maxDistance on the layers of layerMask; false when none.
  bool raycast(engine::Vec3 origin, engine::Vec3 direction, RaycastHit& hit,
               float maxDistance = std::numeric_limits<float>::infinity(), int layerMask = kAllLayers);

  // Joins body a to body b, or to the world when b is null, as they lie now. The joint acts while
  // its bodies are dynamic and in the world (it waits while one is kinematic or switched off) and
  // lasts until it is removed or broken, or one of its bodies is removed.
  JointId addJoint(Rigidbody& a, Rigidbody* b, const JointSpec& spec);
  void removeJoint(JointId id);
  // Breaks it as an overload would; the bodies it held wake up.
  void breakJoint(JointId id);
  // Neither broken nor removed, and both bodies still there.
  bool jointIntact(JointId id) const;

  // A collision group no body has yet (see Rigidbody::collisionGroup).
  int newCollisionGroup();
  // Velocity and position iterations of the constraint solver per step (10 by default).
  int solverIterations() const;
  void setSolverIterations(int iterations);

 private:
  friend class Collider;
  friend class Rigidbody;
  void add(Collider& c);
  void remove(Collider& c);
  void add(Rigidbody& b);
  void remove(Rigidbody& b);
  // The nearest registered body on the object or a parent.
  static Rigidbody* bodyOf(const engine::SceneObject& o);

  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// The runtime's physics world raycast.
bool raycast(engine::Runtime& runtime, engine::Vec3 origin, engine::Vec3 direction, RaycastHit& hit,
             float maxDistance = std::numeric_limits<float>::infinity(), int layerMask = kAllLayers);

}  // namespace physics
