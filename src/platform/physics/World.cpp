#include "platform/physics/World.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/physics/BulletSupport.h"

namespace physics {

using bullet::colliderPose;
using bullet::fromBt;
using bullet::toBt;

namespace {

// What a Bullet collision object stands for, kept in its user index.
enum ObjectRole : int { kColliderObject = 1, kBodyObject = 2 };

btTransform objectPose(const engine::Transform& t) { return toBt(t.position(), t.rotation()); }

}  // namespace

struct World::Impl {
  using Pair = std::pair<std::uint64_t, std::uint64_t>;  // collider ids, lower first

  // How a collider is represented in the Bullet world. Solid colliders of a dynamic body are
  // children of the body's compound shape; every other collider is a collision object of its own.
  struct ColliderConfig {
    std::uint64_t body = 0;  // attached body, 0 for none
    bool bodyDynamic = false;
    bool trigger = false;
    ShapeSpec spec;
    btTransform childPose = btTransform::getIdentity();  // compound children: pose in the body's frame
    bool isChild() const { return bodyDynamic && !trigger; }
    bool operator==(const ColliderConfig& o) const {
      return body == o.body && bodyDynamic == o.bodyDynamic && trigger == o.trigger && spec == o.spec &&
             childPose == o.childPose;
    }
  };
  struct ColliderSlot {
    Collider* collider = nullptr;
    std::uint64_t id = 0;
    std::optional<ColliderConfig> config;  // none while not placed in the Bullet world
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> object;  // null for compound children
    std::uint64_t poseVersion = 0;        // a new one each time the object is placed or moved
  };
  struct BodyConfig {
    bool dynamic = true;
    float mass = 1;
    bool useGravity = true;
    friend bool operator==(const BodyConfig&, const BodyConfig&) = default;
  };
  struct BodySlot {
    Rigidbody* body = nullptr;
    std::uint64_t id = 0;
    std::optional<BodyConfig> config;
    bool dirty = true;   // its Bullet body must be built again
    bool moved = false;  // moved by a request in this step
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rigid;                  // dynamic bodies only
    btTransform principal = btTransform::getIdentity();  // centre of mass in the object's frame
    btVector3 angularVelocity{0, 0, 0};                  // kept while rebuilt
    engine::Vec3 writtenPosition;                        // object pose when last written or read
    engine::Quat writtenRotation;
    std::uint64_t poseVersion = 0;  // a new one each time the Bullet body is made or moves
    btTransform simulatedPose;      // the Bullet body's pose when last written back
  };

  // Which pairs the broad phase hands on: anything with a trigger, and solid pairs with a dynamic
  // body; never two colliders of one object or one body.
  struct PairFilter : btOverlapFilterCallback {
    struct Side {
      std::uint64_t body;
      bool trigger;
      bool dynamic;
      const engine::SceneObject* object;
    };
    static Side sideOf(const btCollisionObject* o) {
      if (o->getUserIndex() == kBodyObject) {
        const auto* b = static_cast<const BodySlot*>(o->getUserPointer());
        return {b->id, false, true, &b->body->object()};
      }
      const auto* c = static_cast<const ColliderSlot*>(o->getUserPointer());
      return {c->config->body, c->config->trigger, false, &c->collider->object()};
    }
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      const Side a = sideOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
      const Side b = sideOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
      if (a.object == b.object || (a.body != 0 && a.body == b.body)) return false;
      return a.trigger || b.trigger || a.dynamic || b.dynamic;
    }
  };

  // Collider pairs that interpenetrate, from Bullet's narrow phase.
  struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    std::set<Pair> pairs;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
      if (cp.getDistance() >= 0) return 0;
      const auto* a = static_cast<const ColliderSlot*>(w0->getCollisionShape()->getUserPointer());
      const auto* b = static_cast<const ColliderSlot*>(w1->getCollisionShape()->getUserPointer());
      if (a && b) pairs.emplace(std::min(a->id, b->id), std::max(a->id, b->id));
      return 0;
    }
  };

  // Nearest accepted hit; equal distances go to the earlier registered collider.
  struct RayCollector : btCollisionWorld::RayResultCallback {
    int mask;
    bool hitTriggers;
    const ColliderSlot* best = nullptr;
    btVector3 normal{0, 0, 0};
    RayCollector(int m, bool t) : mask(m), hitTriggers(t) {}

    bool accepts(const ColliderSlot& s) const {
      return (hitTriggers || !s.config->trigger) && maskHasLayer(mask, s.collider->object().layer());
    }
    static const ColliderSlot* slotOf(const btCollisionWorld::LocalRayResult& r) {
      const btCollisionObject* o = r.m_collisionObject;
      if (o->getUserIndex() == kColliderObject) return static_cast<const ColliderSlot*>(o->getUserPointer());
      const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
      const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      if (child < 0 || child >= compound->getNumChildShapes()) return nullptr;
      return static_cast<const ColliderSlot*>(compound->getChildShape(child)->getUserPointer());
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      // Compound bodies are filtered per child, in addSingleResult.
      return o->getUserIndex() != kColliderObject || accepts(*static_cast<const ColliderSlot*>(o->getUserPointer()));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      const ColliderSlot* s = slotOf(r);
      if (!s || !accepts(*s) || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
      if (best && r.m_hitFraction == m_closestHitFraction && best->id < s->id) return m_closestHitFraction;
      best = s;
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      normal = normalInWorldSpace ? r.m_hitNormalLocal
                                  : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      return r.m_hitFraction;
    }
  };

  struct JointSlot {
    JointSpec spec;
    engine::Ref<Rigidbody> a, b;  // b none for a joint to the world
    bool toWorld = false;
    btTransform frameA, frameB;  // the joint in each body's object frame; frameB in the world for toWorld
    std::unique_ptr<btTypedConstraint> constraint;  // while both bodies are simulated
    btJointFeedback feedback;                       // what the solver put through it, for breakable joints
    btVector3 anchorInA{0, 0, 0};                   // the anchor from body a's centre of mass, in its frame
    bool broken = false;
    bool breakable() const { return std::isfinite(spec.breakingImpulse) || std::isfinite(spec.breakingAngularImpulse); }
  };

  static int collisionGroupOf(const btCollisionObject* o) {
    return o->getUserIndex() == kBodyObject ? static_cast<const BodySlot*>(o->getUserPointer())->body->collisionGroup
                                            : 0;
  }

  // Trigger pairs are left out of the simulation's narrow phase (their overlaps are tested after
  // it), and so are bodies of one collision group, whose contacts of an earlier step are dropped.
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return;
    const int group = collisionGroupOf(a);
    if (group != 0 && group == collisionGroupOf(b)) {
      if (pair.m_algorithm) {
        pair.m_algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
        pair.m_algorithm = nullptr;
      }
      return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  }

  explicit Impl(engine::Runtime& rt) : runtime(rt) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.setNearCallback(nearCallback);
    // Islands solved each on its own, so that the extra iterations of stiff joints are spent on
    // their island only.
    world.getSolverInfo().m_minimumSolverBatchSize = 1;
  }
  ~Impl() {
    for (auto& [id, j] : joints)
      if (j.constraint) world.removeConstraint(j.constraint.get());
    for (auto& [id, s] : colliders)
      if (s.object) world.removeRigidBody(s.object.get());
    for (auto& [id, b] : bodies)
      if (b.rigid) world.removeRigidBody(b.rigid.get());
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  engine::Runtime& runtime;
  btDefaultCollisionConfiguration collisionConfig;
  btCollisionDispatcher dispatcher{&collisionConfig};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &collisionConfig};
  PairFilter filter;
  std::map<std::uint64_t, ColliderSlot> colliders;  // by id: registration order
  std::map<std::uint64_t, BodySlot> bodies;
  std::map<JointId, JointSlot> joints;
  std::set<Pair> overlaps;  // trigger overlaps of the last step
  // Trigger pairs of collision objects tested in an earlier step, with the poses they were tested
  // at and the collider pairs found: most stand still (fixed colliders, sleeping bodies), and
  // testing them again each step was most of the cost of a level at rest.
  struct TestedPair {
    std::uint64_t poseA = 0, poseB = 0;
    std::vector<Pair> overlapping;
  };
  std::map<Pair, TestedPair> testedPairs;  // by the ids of the two objects, lower first
  std::uint64_t nextPoseVersion = 1;
  std::uint64_t nextId = 1;
  JointId nextJoint = 1;
  int nextCollisionGroup = 1;
  bool queriesHitTriggers = true;

  // ---- registration ----

  void add(Collider& c) {
    if (c.m_worldId) return;
    c.m_worldId = nextId++;
    colliders[c.m_worldId] = ColliderSlot{&c, c.m_worldId, std::nullopt, nullptr, nullptr};
  }

  void remove(Collider& c) {
    auto it = colliders.find(c.m_worldId);
    c.m_worldId = 0;
    if (it == colliders.end()) return;
    const std::uint64_t id = it->first;
    unplace(it->second);
    colliders.erase(it);
    std::erase_if(overlaps, [id](const Pair& p) { return p.first == id || p.second == id; });
  }

  void add(Rigidbody& b) {
    if (b.m_worldId) return;
    b.m_worldId = nextId++;
    BodySlot& slot = bodies[b.m_worldId];
    slot.body = &b;
    slot.id = b.m_worldId;
  }

  void remove(Rigidbody& b) {
    auto it = bodies.find(b.m_worldId);
    b.m_worldId = 0;
    b.m_movePosition.reset();
    b.m_moveRotation.reset();
    if (it == bodies.end()) return;
    dropSimulated(it->second);
    for (auto& [id, s] : colliders)
      if (s.config && s.config->body == it->first) unplace(s);
    bodies.erase(it);
  }

  // ---- keeping Bullet in step with the scene ----

  static btTransform poseInBody(const Collider& c, const engine::SceneObject& bodyObject) {
    // From the local poses, so that a moving body does not make its children look changed.
    engine::Vec3 p = c.center;
    engine::Quat r = engine::Quat::identity();
    for (const engine::SceneObject* o = &c.object(); o && o != &bodyObject; o = o->parent()) {
      const engine::Transform& t = o->transform();
      p = t.localPosition() + t.localRotation() * engine::scale(t.localScale(), p);
      r = t.localRotation() * r;
    }
    return toBt(engine::scale(bodyObject.transform().lossyScale(), p), r);
  }

  ColliderConfig wantedConfig(const Collider& c) const {
    ColliderConfig config;
    config.trigger = c.isTrigger;
    config.spec = c.shapeSpec();
    if (const Rigidbody* rb = bodyOf(c.object())) {
      config.body = rb->m_worldId;
      config.bodyDynamic = !rb->isKinematic;
      if (config.isChild()) config.childPose = poseInBody(c, rb->object());
    }
    return config;
  }

  void place(ColliderSlot& s, const ColliderConfig& config) {
    s.config = config;
    s.shape = bullet::makeShape(config.spec);
    s.shape->setUserPointer(&s);
    if (config.isChild()) {
      markDirty(bodies.at(config.body));
      return;
    }
    s.object = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, s.shape.get()));
    int flags = s.object->getCollisionFlags();
    if (config.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // Colliders that move with a body are kinematic, so that a requested move pushes what it meets.
    if (config.body) flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
    s.object->setCollisionFlags(flags);
    s.object->setActivationState(DISABLE_DEACTIVATION);
    s.object->setUserIndex(kColliderObject);
    s.object->setUserPointer(&s);
    s.poseVersion = 0;  // a new object: tested afresh
    teleport(s);
    world.addRigidBody(s.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  }

  // Removes an object from the Bullet world. Bodies resting on it wake up, or they would hang in the air.
  void takeOut(btRigidBody& o) {
    const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      const btBroadphaseProxy* other = pairs[i].m_pProxy0 == proxy   ? pairs[i].m_pProxy1
                                       : pairs[i].m_pProxy1 == proxy ? pairs[i].m_pProxy0
                                                                     : nullptr;
      if (other) static_cast<btCollisionObject*>(other->m_clientObject)->activate();
    }
    world.removeRigidBody(&o);
  }

  void unplace(ColliderSlot& s) {
    if (!s.config) return;
    if (s.object) {
      takeOut(*s.object);
      s.object.reset();
    } else if (auto it = bodies.find(s.config->body); it != bodies.end()) {
      markDirty(it->second);
    }
    s.config.reset();
  }

  // Takes a dynamic body out of Bullet, keeping its motion on the component; its joints wait.
  void dropSimulated(BodySlot& b) {
    if (!b.rigid) return;
    for (auto& [id, j] : joints)
      if (j.constraint &&
          (&j.constraint->getRigidBodyA() == b.rigid.get() || &j.constraint->getRigidBodyB() == b.rigid.get()))
        unrealize(j);
    Rigidbody& rb = *b.body;
    rb.m_velocity = fromBt(b.rigid->getLinearVelocity());
    rb.m_pendingForce = fromBt(b.rigid->getTotalForce());
    b.angularVelocity = b.rigid->getAngularVelocity();
    rb.m_simulated = nullptr;
    takeOut(*b.rigid);
    b.rigid.reset();
    b.compound.reset();
  }

  void markDirty(BodySlot& b) {
    b.dirty = true;
    dropSimulated(b);
  }

  void build(BodySlot& b) {
    b.dirty = false;
    if (!b.config->dynamic) return;
    Rigidbody& rb = *b.body;
    b.compound = std::make_unique<btCompoundShape>();
    std::vector<float> volumes;
    for (auto& [id, s] : colliders) {
      if (!s.config || !s.config->isChild() || s.config->body != b.id) continue;
      b.compound->addChildShape(s.config->childPose, s.shape.get());
      volumes.push_back(bullet::volume(s.config->spec));
    }
    const float mass = std::max(b.config->mass, bullet::kMinimumMass);
    b.principal.setIdentity();
    btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);  // a ball of radius 0.5 when shapeless
    if (!volumes.empty()) {
      // Mass spread over the children by volume.
      float total = 0;
      for (float v : volumes) total += v;
      std::vector<btScalar> masses;
      for (float v : volumes) masses.push_back(total > 0 ? mass * v / total : mass / volumes.size());
      b.compound->calculatePrincipalAxisTransform(masses.data(), b.principal, inertia);
      const btTransform toPrincipal = b.principal.inverse();
      for (int i = 0; i < b.compound->getNumChildShapes(); ++i)
        b.compound->updateChildTransform(i, toPrincipal * b.compound->getChildTransform(i), false);
      b.compound->recalculateLocalAabb();
    }
    b.rigid = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, b.compound.get(), inertia));
    b.rigid->setUserIndex(kBodyObject);
    b.rigid->setUserPointer(&b);
    if (!b.config->useGravity) b.rigid->setFlags(b.rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    teleport(b);
    b.rigid->setLinearVelocity(toBt(rb.m_velocity));
    b.rigid->setAngularVelocity(b.angularVelocity);
    world.addRigidBody(b.rigid.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.rigid->applyCentralForce(toBt(rb.m_pendingForce));
    rb.m_pendingForce = {};
    rb.m_simulated = b.rigid.get();
    if (rb.m_sleepRequested) {
      rb.m_sleepRequested = false;
      rb.sleep();
    }
  }

  // ---- joints ----

  static btTransform jointFrame(const JointSpec& spec) {
    // +X along the axis; the other two axes are arbitrary but fixed.
    const btVector3 x = toBt(spec.axis.normalized() == engine::Vec3{} ? engine::Vec3::up() : spec.axis.normalized());
    btVector3 y, z;
    btPlaneSpace1(x, y, z);
    const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, toBt(spec.anchor));
  }

  JointId addJoint(Rigidbody& a, Rigidbody* b, const JointSpec& spec) {
    const btTransform frame = jointFrame(spec);
    JointSlot& j = joints[nextJoint];
    j.spec = spec;
    j.a = &a;
    j.b = b;
    j.toWorld = b == nullptr;
    j.frameA = objectPose(a.transform()).inverse() * frame;
    j.frameB = b ? objectPose(b->transform()).inverse() * frame : frame;
    return nextJoint++;
  }

  BodySlot* simulatedSlot(const engine::Ref<Rigidbody>& r) {
    if (!r || !r->m_simulated) return nullptr;
    auto it = bodies.find(r->m_worldId);
    return it != bodies.end() && it->second.rigid ? &it->second : nullptr;
  }

  void realize(JointSlot& j) {
    BodySlot* a = simulatedSlot(j.a);
    BodySlot* b = j.toWorld ? nullptr : simulatedSlot(j.b);
    if (!a || (!j.toWorld && !b)) return;
    btRigidBody& ra = *a->rigid;
    btRigidBody& rb = b ? *b->rigid : btTypedConstraint::getFixedBody();
    btTransform fa = a->principal.inverse() * j.frameA;
    btTransform fb = b ? b->principal.inverse() * j.frameB : j.frameB;
    const JointSpec& s = j.spec;
    switch (s.kind) {
      case JointKind::Fixed:
        j.constraint = std::make_unique<btFixedConstraint>(ra, rb, fa, fb);
        break;
      case JointKind::ConeTwist: {
        auto cone = std::make_unique<btConeTwistConstraint>(ra, rb, fa, fb);
        const float swing = s.swingSpan * engine::kDegToRad;
        cone->setLimit(swing, swing, s.twistSpan * engine::kDegToRad);
        j.constraint = std::move(cone);
        break;
      }
      case JointKind::Hinge: {
        // Bullet turns hinges about the frame's Z: bring it onto the joint's X.
        const btTransform zOntoX(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
        auto hinge = std::make_unique<btHingeConstraint>(ra, rb, fa * zOntoX, fb * zOntoX);
        hinge->setLimit(s.lowerAngle * engine::kDegToRad, s.upperAngle * engine::kDegToRad);
        j.constraint = std::move(hinge);
        break;
      }
    }
    if (s.solverIterations > 0) j.constraint->setOverrideNumSolverIterations(s.solverIterations);
    j.anchorInA = fa.getOrigin();
    if (j.breakable()) j.constraint->setJointFeedback(&j.feedback);
    world.addConstraint(j.constraint.get(), true);
  }

  void unrealize(JointSlot& j) {
    if (!j.constraint) return;
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
  }

  void breakJoint(JointSlot& j) {
    if (j.constraint) {
      j.constraint->getRigidBodyA().activate(true);
      j.constraint->getRigidBodyB().activate(true);
    }
    unrealize(j);
    j.broken = true;
  }

  static bool bodiesThere(const JointSlot& j) { return j.a && (j.toWorld || j.b); }

  // Joints whose bodies are simulated act; those with a removed body are forgotten.
  void refreshJoints() {
    for (auto it = joints.begin(); it != joints.end();) {
      JointSlot& j = it->second;
      if (!bodiesThere(j)) {
        unrealize(j);
        it = joints.erase(it);
        continue;
      }
      if (!j.broken && !j.constraint) realize(j);
      ++it;
    }
  }

  // Breaks the joints that the last step overloaded. The solver reports force and torque on body
  // a about its centre of mass; the torque of the force about the anchor is taken out of it, so
  // that bending is measured where the joint holds.
  void collectBreaks(float dt) {
    for (auto& [id, j] : joints) {
      if (!j.constraint || !j.breakable()) continue;
      const btVector3& force = j.feedback.m_appliedForceBodyA;
      const btVector3 arm = j.constraint->getRigidBodyA().getWorldTransform().getBasis() * j.anchorInA;
      const btVector3 bending = j.feedback.m_appliedTorqueBodyA - arm.cross(force);
      if (force.length() * dt > j.spec.breakingImpulse || bending.length() * dt > j.spec.breakingAngularImpulse)
        breakJoint(j);
    }
  }

  // Brings the Bullet world to the scene's current components, fields and hierarchy.
  void refresh() {
    // A removal request takes a collider or body out at once, as disabling would.
    std::vector<Collider*> goneColliders;
    for (auto& [id, s] : colliders)
      if (!s.collider->isAlive()) goneColliders.push_back(s.collider);
    for (Collider* c : goneColliders) remove(*c);
    std::vector<Rigidbody*> goneBodies;
    for (auto& [id, b] : bodies)
      if (!b.body->isAlive()) goneBodies.push_back(b.body);
    for (Rigidbody* b : goneBodies) remove(*b);

    for (auto& [id, b] : bodies) {
      const BodyConfig wanted{!b.body->isKinematic, b.body->mass, b.body->useGravity};
      if (b.config != wanted) {
        b.config = wanted;
        markDirty(b);
      }
    }
    for (auto& [id, s] : colliders) {
      const ColliderConfig wanted = wantedConfig(*s.collider);
      if (s.config == wanted) continue;
      unplace(s);
      place(s, wanted);
    }
    for (auto& [id, b] : bodies) {
      if (b.dirty) build(b);
      const Rigidbody& rb = *b.body;
      if (b.rigid && (b.rigid->getLinearSleepingThreshold() != rb.sleepSpeed ||
                      b.rigid->getAngularSleepingThreshold() != rb.sleepAngularSpeed))
        b.rigid->setSleepingThresholds(rb.sleepSpeed, rb.sleepAngularSpeed);
    }
    refreshJoints();
  }

  void teleport(ColliderSlot& s) {
    const btTransform pose = colliderPose(*s.collider);
    if (s.poseVersion && pose == s.object->getWorldTransform()) return;
    s.object->setWorldTransform(pose);
    s.object->setInterpolationWorldTransform(pose);
    s.poseVersion = nextPoseVersion++;
  }

  void teleport(BodySlot& b) {
    const engine::Transform& t = b.body->transform();
    const btTransform pose = objectPose(t) * b.principal;
    b.rigid->setWorldTransform(pose);
    b.rigid->setInterpolationWorldTransform(pose);
    b.rigid->activate(true);
    b.writtenPosition = t.position();
    b.writtenRotation = t.rotation();
    b.poseVersion = nextPoseVersion++;
  }

  // Objects moved by the game since the last step are placed where they now are, without velocity.
  void syncPoses() {
    for (auto& [id, s] : colliders)
      if (s.object) teleport(s);
    for (auto& [id, b] : bodies) {
      if (!b.rigid) continue;
      const engine::Transform& t = b.body->transform();
      if (t.position() != b.writtenPosition || t.rotation() != b.writtenRotation) teleport(b);
    }
  }

  void carryOutMoves() {
    for (auto& [id, b] : bodies) {
      Rigidbody& rb = *b.body;
      b.moved = rb.m_movePosition || rb.m_moveRotation;
      if (!b.moved) continue;
      if (rb.m_movePosition) rb.transform().setPosition(*rb.m_movePosition);
      if (rb.m_moveRotation) rb.transform().setRotation(*rb.m_moveRotation);
      rb.m_movePosition.reset();
      rb.m_moveRotation.reset();
      if (b.rigid) teleport(b);
    }
    // Only the new pose is set, so Bullet gives kinematic colliders the velocity of the move.
    for (auto& [id, s] : colliders) {
      if (!s.object || !s.config->body) continue;
      const BodySlot& b = bodies.at(s.config->body);
      if (b.moved && !b.config->dynamic) {
        s.object->setWorldTransform(colliderPose(*s.collider));
        s.poseVersion = nextPoseVersion++;
      }
    }
  }

  static int depth(const engine::SceneObject& o) {
    int d = 0;
    for (const engine::SceneObject* p = o.parent(); p; p = p->parent()) ++d;
    return d;
  }

  void writeBack() {
    // Parents first: a body under another body is placed once its parent has moved.
    std::vector<std::pair<int, BodySlot*>> order;
    for (auto& [id, b] : bodies)
      if (b.rigid) order.emplace_back(depth(b.body->object()), &b);
    std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [d, b] : order) {
      if (!(b->rigid->getWorldTransform() == b->simulatedPose)) {
        b->simulatedPose = b->rigid->getWorldTransform();
        b->poseVersion = nextPoseVersion++;
      }
      const btTransform pose = b->rigid->getWorldTransform() * b->principal.inverse();
      engine::Transform& t = b->body->transform();
      t.setPosition(fromBt(pose.getOrigin()));
      t.setRotation(fromBt(pose.getRotation()));
      b->writtenPosition = t.position();
      b->writtenRotation = t.rotation();
    }
    // Triggers riding on dynamic bodies follow them.
    for (auto& [id, s] : colliders)
      if (s.object && s.config->bodyDynamic) teleport(s);
  }

  static bool isTrigger(const btCollisionObject* o) {
    return o->getUserIndex() == kColliderObject &&
           static_cast<const ColliderSlot*>(o->getUserPointer())->config->trigger;
  }

  // The id and pose version of a collision object, as its slot holds them.
  static Pair idAndPose(const btCollisionObject* o) {
    if (o->getUserIndex() == kBodyObject) {
      const auto* b = static_cast<const BodySlot*>(o->getUserPointer());
      return {b->id, b->poseVersion};
    }
    const auto* c = static_cast<const ColliderSlot*>(o->getUserPointer());
    return {c->id, c->poseVersion};
  }

  std::set<Pair> findOverlaps() {
    world.updateAabbs();
    world.computeOverlappingPairs();
    std::set<Pair> found;
    std::map<Pair, TestedPair> tested;
    btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
      auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
      if (!isTrigger(a) && !isTrigger(b)) continue;
      auto [idA, poseA] = idAndPose(a);
      auto [idB, poseB] = idAndPose(b);
      if (idB < idA) {
        std::swap(idA, idB);
        std::swap(poseA, poseB);
      }
      TestedPair t{poseA, poseB, {}};
      auto earlier = testedPairs.find({idA, idB});
      if (earlier != testedPairs.end() && earlier->second.poseA == poseA && earlier->second.poseB == poseB) {
        t.overlapping = std::move(earlier->second.overlapping);
      } else {
        OverlapCollector collector;
        world.contactPairTest(a, b, collector);
        t.overlapping.assign(collector.pairs.begin(), collector.pairs.end());
      }
      found.insert(t.overlapping.begin(), t.overlapping.end());
      tested[{idA, idB}] = std::move(t);
    }
    testedPairs = std::move(tested);
    return found;
  }

  const ColliderSlot* live(std::uint64_t id) const {
    auto it = colliders.find(id);
    return it != colliders.end() && it->second.collider->isAlive() ? &it->second : nullptr;
  }

  void report(std::set<Pair> now) {
    using Phase = engine::Runtime::TriggerPhase;
    std::vector<std::pair<Phase, Pair>> reports;
    auto was = overlaps.begin();
    auto is = now.begin();
    while (was != overlaps.end() || is != now.end()) {
      if (is == now.end() || (was != overlaps.end() && *was < *is))
        reports.emplace_back(Phase::Exit, *was++);
      else if (was == overlaps.end() || *is < *was)
        reports.emplace_back(Phase::Enter, *is++);
      else {
        reports.emplace_back(Phase::Stay, *is++);
        ++was;
      }
    }
    overlaps = std::move(now);
    // Handlers may remove, disable or move colliders; a collider that has left is reported no more.
    for (const auto& [phase, pair] : reports) {
      for (const auto& [self, other] : {pair, Pair{pair.second, pair.first}}) {
        const ColliderSlot* a = live(self);
        const ColliderSlot* b = live(other);
        if (!a || !b) break;
        runtime.sendTrigger(phase, a->collider->object(), *b->collider);
      }
    }
  }

  void step(float dt) {
    refresh();
    syncPoses();
    carryOutMoves();
    world.stepSimulation(dt, 0);
    collectBreaks(dt);
    writeBack();
    report(findOverlaps());
  }

  bool raycast(engine::Vec3 origin, engine::Vec3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
    const engine::Vec3 dir = direction.normalized();
    if (dir == engine::Vec3{} || !(maxDistance > 0)) return false;
    refresh();
    syncPoses();
    if (world.getNumCollisionObjects() == 0) return false;
    world.updateAabbs();
    float length = maxDistance;
    if (!std::isfinite(length)) {
      // Far enough to leave everything there is behind.
      btVector3 min, max;
      broadphase.getBroadphaseAabb(min, max);
      length = fromBt((min + max) * 0.5f - toBt(origin)).length() + fromBt(max - min).length() * 0.5f + 1.0f;
    }
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + dir * length);
    RayCollector collector(layerMask, queriesHitTriggers);
    world.rayTest(from, to, collector);
    if (!collector.best) return false;
    hit.distance = collector.m_closestHitFraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = fromBt(collector.normal).normalized();
    hit.collider = collector.best->collider;
    hit.object = &hit.collider->object();
    return true;
  }
};

World::World(engine::Runtime& runtime) : m_impl(std::make_unique<Impl>(runtime)) {}

World::~World() = default;

void World::physicsStep(float dt) { m_impl->step(dt); }

engine::Vec3 World::gravity() const { return fromBt(m_impl->world.getGravity()); }

void World::setGravity(engine::Vec3 g) {
  // Bullet hands a new gravity only to awake bodies; sleeping ones get it here.
  m_impl->world.setGravity(toBt(g));
  for (auto& [id, b] : m_impl->bodies) {
    if (!b.rigid || (b.rigid->getFlags() & BT_DISABLE_WORLD_GRAVITY)) continue;
    b.rigid->setGravity(toBt(g));
    b.rigid->activate(true);
  }
}

bool World::queriesHitTriggers() const { return m_impl->queriesHitTriggers; }

void World::setQueriesHitTriggers(bool hit) { m_impl->queriesHitTriggers = hit; }

bool World::raycast(engine::Vec3 origin, engine::Vec3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
  return m_impl->raycast(origin, direction, hit, maxDistance, layerMask);
}

JointId World::addJoint(Rigidbody& a, Rigidbody* b, const JointSpec& spec) { return m_impl->addJoint(a, b, spec); }

void World::removeJoint(JointId id) {
  auto it = m_impl->joints.find(id);
  if (it == m_impl->joints.end()) return;
  m_impl->unrealize(it->second);
  m_impl->joints.erase(it);
}

void World::breakJoint(JointId id) {
  auto it = m_impl->joints.find(id);
  if (it != m_impl->joints.end()) m_impl->breakJoint(it->second);
}

bool World::jointIntact(JointId id) const {
  auto it = m_impl->joints.find(id);
  return it != m_impl->joints.end() && !it->second.broken && Impl::bodiesThere(it->second);
}

int World::newCollisionGroup() { return m_impl->nextCollisionGroup++; }

int World::solverIterations() const { return m_impl->world.getSolverInfo().m_numIterations; }

void World::setSolverIterations(int iterations) { m_impl->world.getSolverInfo().m_numIterations = iterations; }

void World::add(Collider& c) { m_impl->add(c); }
void World::remove(Collider& c) { m_impl->remove(c); }
void World::add(Rigidbody& b) { m_impl->add(b); }
void World::remove(Rigidbody& b) { m_impl->remove(b); }

Rigidbody* World::bodyOf(const engine::SceneObject& o) {
  // Runs for every collider each step: no lists built on the way.
  for (const engine::SceneObject* s = &o; s; s = s->parent())
    for (const auto& c : s->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->m_worldId && rb->isAlive()) return rb;
  return nullptr;
}

bool raycast(engine::Runtime& runtime, engine::Vec3 origin, engine::Vec3 direction, RaycastHit& hit, float maxDistance,
             int layerMask) {
  return runtime.system<World>().raycast(origin, direction, hit, maxDistance, layerMask);
}

}  // namespace physics
