#pragma once
// A physical body. Dynamic bodies are simulated and write their pose back to their object after
// each physics step; kinematic bodies are moved by the game and push dynamic bodies they meet
// when moved with movePosition / moveRotation. The colliders on the body's object and on its
// children (up to the next body) make up its shape.
#include <cstdint>
#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class btRigidBody;

namespace physics {

class World;

enum class ForceMode {
  Force,    // applied over the next physics step (mass · distance / time²)
  Impulse,  // changes the velocity at once (mass · distance / time)
};

class Rigidbody : public engine::Component {
 public:
  bool isKinematic = false;
  float mass = 1.0f;
  bool useGravity = true;
  // Dynamic bodies sharing a non-zero group do not collide with each other (World::newCollisionGroup).
  int collisionGroup = 0;

  // World units per second.
  engine::Vec3 velocity() const;
  void setVelocity(engine::Vec3 v);
  // Carried out at the next physics step, before the simulation: a kinematic body moves there and
  // pushes the dynamic bodies in its way; a dynamic body is put there and keeps its velocity.
  void movePosition(engine::Vec3 position);
  void moveRotation(engine::Quat rotation);
  // Dynamic bodies only; kinematic bodies ignore forces. A force wakes a sleeping body.
  void addForce(engine::Vec3 force, ForceMode mode = ForceMode::Force);

  // A sleeping dynamic body stands still, and costs nothing, until a moving body touches it, a
  // joint partner or a force wakes it, or the game moves it. Bodies also fall asleep by
  // themselves after two seconds slower than these speeds (units / s, radians / s).
  float sleepSpeed = 0.8f;
  float sleepAngularSpeed = 1.0f;
  void sleep();
  void wakeUp();
  bool isSleeping() const;

  engine::Vec3 position() const;
  engine::Quat rotation() const;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class World;
  std::uint64_t m_worldId = 0;         // registration in the physics world; 0 while outside it
  btRigidBody* m_simulated = nullptr;  // the simulated body while it is dynamic in the world
  engine::Vec3 m_velocity;             // kept while not simulated
  engine::Vec3 m_pendingForce;         // forces added while not simulated, for the next step
  bool m_sleepRequested = false;       // sleep() while not simulated: asleep once it is
  std::optional<engine::Vec3> m_movePosition;
  std::optional<engine::Quat> m_moveRotation;
};

}  // namespace physics
