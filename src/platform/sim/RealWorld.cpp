/*
 * Simulates the toy car among immovable room shapes with Bullet. Poses and speeds are converted
 * from metres to centimetres on the way in and back on the way out, and the car's origin is
 * swapped for its centre of mass. Wheels are not simulated as turning parts: the floor has no
 * friction in Bullet, and applyFloorGrip slows the car by hand before each Bullet step. The atRest
 * flag gates everything: placeCar sets it, launchCar clears it, and step does nothing while it is
 * set and sets it again once the car has been still long enough.
 */
#include "platform/sim/RealWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/sim/ToyCar.h"

namespace sim {

namespace {

constexpr float kCm = 100;  // Bullet units per metre
constexpr float kGravity = 9.81f * kCm;
constexpr float kCarMass = 0.04f;  // kg: a die-cast toy car
constexpr float kCarRestitution = 0.45f;
constexpr float kCarFriction = 0.5f;
constexpr float kObstacleFriction = 0.4f;
constexpr float kObstacleRestitution = 0.5f;
// Below these the car counts as still: cm/s and rad/s, held for kRestTime seconds.
constexpr float kRestSpeed = 0.3f;
constexpr float kRestSpin = 0.05f;
constexpr double kRestTime = 0.1;
// A turning car scrubs its wheels sideways: spin lost per second, per unit of sideways friction.
constexpr float kSpinDecay = 300;

btVector3 toBt(Vec3 v, float scale = 1) { return {v.x * scale, v.y * scale, v.z * scale}; }
Vec3 fromBt(const btVector3& v, float scale = 1) {
  return {static_cast<float>(v.x()) * scale, static_cast<float>(v.y()) * scale, static_cast<float>(v.z()) * scale};
}
btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat fromBt(const btQuaternion& q) {
  return Quat{static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()), static_cast<float>(q.w())}
      .normalized();
}
// Only the position is scaled; a rotation has no unit of length.
btTransform toBt(const Pose& p) { return btTransform(toBt(p.rotation), toBt(p.position, kCm)); }
Pose fromBt(const btTransform& t) { return {fromBt(t.getOrigin(), 1 / kCm), fromBt(t.getRotation())}; }

// A Bullet shape of a room shape, in centimetres.
std::unique_ptr<btCollisionShape> makeShape(const Shape& s) {
  const btVector3 half = toBt(s.size * 0.5f, kCm);
  switch (s.kind) {
    case ShapeKind::Box: return std::make_unique<btBoxShape>(half);
    case ShapeKind::Cylinder: return std::make_unique<btCylinderShape>(half);
    case ShapeKind::Sphere: {
      // A sphere of radius 1 scaled by half the size: 0.2 m across becomes a radius of 10 cm.
      auto sphere = std::make_unique<btSphereShape>(1.0f);
      sphere->setLocalScaling(half);
      return sphere;
    }
  }
  return std::make_unique<btBoxShape>(half);
}

// Moves a value toward zero by `change` without crossing it, so friction can stop the car but not
// push it backwards: approach(5, 2) is 3, approach(-1, 2) is 0.
float approach(float value, float change) {
  return value > 0 ? std::max(0.0f, value - change) : std::min(0.0f, value + change);
}

}  // namespace

struct RealWorld::Impl {
  // The world keeps pointers to the four objects before it, so they must be declared first:
  // members are built in this order and destroyed in reverse.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btMotionState>> motionStates;
  std::vector<std::unique_ptr<btRigidBody>> statics;
  const btRigidBody* floor = nullptr;

  std::unique_ptr<btCompoundShape> carShape;
  std::unique_ptr<btRigidBody> car;
  Pose centreOfMass;  // in the car's frame
  float rollingResistance;
  float sidewaysFriction;
  bool atRest = true;
  double stillFor = 0;

  Impl(const RoomScene& scene, const FloorDescription& floorDescription)
      : rollingResistance(floorDescription.rollingResistance), sidewaysFriction(floorDescription.sidewaysFriction) {
    world.setGravity({0, -kGravity, 0});
    for (const Shape& s : scene.shapes()) {
      auto shape = makeShape(s);
      auto motion = std::make_unique<btDefaultMotionState>(toBt(s.pose));
      // Mass 0 makes the body static in Bullet: it is hit but does not move.
      btRigidBody::btRigidBodyConstructionInfo info(0, motion.get(), shape.get());
      // The floor's grip is the rolling model's business (below), not Bullet's.
      info.m_friction = s.role == ShapeRole::Floor ? 0 : kObstacleFriction;
      // Bullet multiplies the two bodies' values. Car against obstacle bounces with 0.45 × 0.5 =
      // 0.225, and the floor's 0 cancels the car's own bounce and friction there.
      info.m_restitution = s.role == ShapeRole::Floor ? 0 : kObstacleRestitution;
      auto body = std::make_unique<btRigidBody>(info);
      world.addRigidBody(body.get());
      if (s.role == ShapeRole::Floor) floor = body.get();
      shapes.push_back(std::move(shape));
      motionStates.push_back(std::move(motion));
      statics.push_back(std::move(body));
    }
    buildCar();
  }

  // The bodies are declared after the world and so are destroyed before it; they must leave it
  // first, or it would hold dangling pointers.
  ~Impl() {
    if (car) world.removeRigidBody(car.get());
    for (auto& b : statics) world.removeRigidBody(b.get());
  }

  void buildCar() {
    // Centre of mass low in the body, as in a die-cast car.
    centreOfMass = Pose{{0, 0.014f, 0}, {}};
    carShape = std::make_unique<btCompoundShape>();
    for (const Shape& part : ToyCarGeometry::parts()) {
      // Bullet takes a body's origin as its centre of mass, so the parts are re-expressed relative
      // to that point: one 1.4 cm above the car's origin ends up at height 0.
      const Pose local = centreOfMass.inverse() * part.pose;
      std::unique_ptr<btCollisionShape> shape;
      if (part.kind == ShapeKind::Cylinder) {
        // The wheels lie along the car's X axis: a cylinder about X, no turn needed.
        const Vec3 h = part.size * 0.5f;
        // A room cylinder has its length in size.y, while btCylinderShapeX expects the half length
        // first, hence the swap of x and y.
        shape = std::make_unique<btCylinderShapeX>(btVector3(h.y * kCm, h.x * kCm, h.z * kCm));
        carShape->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(local.position, kCm)), shape.get());
      } else {
        shape = makeShape(part);
        carShape->addChildShape(toBt(local), shape.get());
      }
      shape->setMargin(0.04f);
      // The compound shape stores bare pointers to its children, so they are kept alive here as
      // long as the car.
      shapes.push_back(std::move(shape));
    }
    btVector3 inertia;
    carShape->calculateLocalInertia(kCarMass, inertia);
    // Without a motion state, the car's pose is written and read directly through its world
    // transform.
    btRigidBody::btRigidBodyConstructionInfo info(kCarMass, nullptr, carShape.get(), inertia);
    info.m_friction = kCarFriction;
    info.m_restitution = kCarRestitution;
    car = std::make_unique<btRigidBody>(info);
    // Rest is decided in step() with thresholds of its own, so Bullet must not put the car to
    // sleep by its rules.
    car->setActivationState(DISABLE_DEACTIVATION);
    // Fast flicks must not tunnel through table legs.
    car->setCcdMotionThreshold(0.5f);
    // The sweep uses a sphere of 1 cm radius and starts once the car moves more than 0.5 cm in a
    // step, which at 480 steps a second is 2.4 m/s.
    car->setCcdSweptSphereRadius(1.0f);
    world.addRigidBody(car.get());
  }

  void place(const Pose& pose) {
    // Goes from the car's origin to its centre of mass; carPose applies the inverse.
    car->setWorldTransform(toBt(pose * centreOfMass));
    car->setInterpolationWorldTransform(car->getWorldTransform());
    car->setLinearVelocity({0, 0, 0});
    car->setAngularVelocity({0, 0, 0});
    car->clearForces();
    // The car stays exactly where it was put, without even settling under gravity, until launchCar
    // clears this.
    atRest = true;
    stillFor = 0;
  }

  // Looks through the contacts left by the previous Bullet step. The pair may be stored in either
  // order, and a contact point can linger with a gap, so only gaps under 0.05 cm count.
  bool onFloor() {
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const bool pair = (m->getBody0() == car.get() && m->getBody1() == floor) ||
                        (m->getBody1() == car.get() && m->getBody0() == floor);
      if (!pair) continue;
      for (int k = 0; k < m->getNumContacts(); ++k)
        if (m->getContactPoint(k).getDistance() < 0.05f) return true;
    }
    return false;
  }

  // Rolling resistance along the heading, sideways friction across it, and the spin the
  // scrubbing wheels take out, for one step.
  void applyFloorGrip(float dt) {
    const btMatrix3x3& basis = car->getWorldTransform().getBasis();
    // Column 2 is the car's Z axis, its heading, in room coordinates; dropping Y lays it flat on
    // the floor.
    btVector3 forward = basis.getColumn(2);
    forward.setY(0);
    if (forward.length2() < 1e-6f) return;  // on its side or nose: no grip from the wheels
    forward.normalize();
    // Horizontal and at right angles to forward: (0, 0, 1) gives (1, 0, 0), the car's right.
    const btVector3 side(forward.z(), 0, -forward.x());
    const btVector3 v = car->getLinearVelocity();
    // A rolling resistance of 0.02, for example, takes 0.02 × 981 / 480 ≈ 0.041 cm/s each step, or
    // about 0.2 m/s every second.
    const float along = approach(static_cast<float>(v.dot(forward)), rollingResistance * kGravity * dt);
    const float across = approach(static_cast<float>(v.dot(side)), sidewaysFriction * kGravity * dt);
    // The vertical speed is passed through unchanged, leaving gravity and bounces to Bullet.
    car->setLinearVelocity(forward * along + side * across + btVector3(0, v.y(), 0));
    btVector3 w = car->getAngularVelocity();
    w.setY(approach(static_cast<float>(w.y()), sidewaysFriction * kSpinDecay * dt));
    car->setAngularVelocity(w);
  }

  void step() {
    if (atRest) return;
    const auto dt = static_cast<float>(kStep);
    if (onFloor()) applyFloorGrip(dt);
    // With zero substeps Bullet advances by exactly dt and carries no leftover time over to the
    // next call.
    world.stepSimulation(dt, 0, dt);
    const bool still = car->getLinearVelocity().length() < kRestSpeed && car->getAngularVelocity().length() < kRestSpin;
    // One fast step starts the count again, so a brief pause, as at a turning point, does not end
    // the run. At 480 steps a second, 0.1 s is about 48 still steps in a row.
    stillFor = still ? stillFor + kStep : 0;
    if (stillFor >= kRestTime) {
      car->setLinearVelocity({0, 0, 0});
      car->setAngularVelocity({0, 0, 0});
      atRest = true;
    }
  }
};

RealWorld::RealWorld(const RoomScene& scene, const FloorDescription& floor)
    : m_impl(std::make_unique<Impl>(scene, floor)) {}

RealWorld::~RealWorld() = default;

void RealWorld::placeCar(const Pose& pose) { m_impl->place(pose); }

void RealWorld::launchCar(Vec3 velocity, float spin) {
  // The new velocity replaces the old one, and the car starts from wherever it is now.
  m_impl->car->setLinearVelocity(toBt(velocity, kCm));
  m_impl->car->setAngularVelocity({0, spin, 0});
  m_impl->atRest = false;
  m_impl->stillFor = 0;
}

void RealWorld::step() { m_impl->step(); }

Pose RealWorld::carPose() const { return fromBt(m_impl->car->getWorldTransform()) * m_impl->centreOfMass.inverse(); }

Vec3 RealWorld::carVelocity() const { return fromBt(m_impl->car->getLinearVelocity(), 1 / kCm); }

bool RealWorld::carAtRest() const { return m_impl->atRest; }

}  // namespace sim
