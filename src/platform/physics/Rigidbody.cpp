#include "platform/physics/Rigidbody.h"

#include <algorithm>

#include "platform/engine/Runtime.h"
#include "platform/physics/BulletSupport.h"
#include "platform/physics/World.h"

namespace physics {

using bullet::fromBt;
using bullet::toBt;

engine::Vec3 Rigidbody::velocity() const { return m_simulated ? fromBt(m_simulated->getLinearVelocity()) : m_velocity; }

void Rigidbody::setVelocity(engine::Vec3 v) {
  m_velocity = v;
  m_sleepRequested = false;
  if (!m_simulated) return;
  m_simulated->setLinearVelocity(toBt(v));
  m_simulated->activate(true);
}

void Rigidbody::movePosition(engine::Vec3 position) { m_movePosition = position; }

void Rigidbody::moveRotation(engine::Quat rotation) { m_moveRotation = rotation.normalized(); }

void Rigidbody::addForce(engine::Vec3 force, ForceMode mode) {
  if (isKinematic) return;
  m_sleepRequested = false;
  if (m_simulated) {
    if (mode == ForceMode::Force)
      m_simulated->applyCentralForce(toBt(force));
    else
      m_simulated->applyCentralImpulse(toBt(force));
    m_simulated->activate(true);
    return;
  }
  if (mode == ForceMode::Force)
    m_pendingForce += force;
  else
    m_velocity += force / std::max(mass, bullet::kMinimumMass);
}

void Rigidbody::sleep() {
  if (!m_simulated) {
    m_sleepRequested = !isKinematic;
    return;
  }
  m_simulated->setLinearVelocity(btVector3(0, 0, 0));
  m_simulated->setAngularVelocity(btVector3(0, 0, 0));
  m_simulated->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
  m_sleepRequested = false;
  if (m_simulated) m_simulated->activate(true);
}

bool Rigidbody::isSleeping() const {
  return m_simulated ? m_simulated->getActivationState() == ISLAND_SLEEPING : m_sleepRequested;
}

engine::Vec3 Rigidbody::position() const { return transform().position(); }

engine::Quat Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::onEnable() { runtime().system<World>().add(*this); }

void Rigidbody::onDisable() {
  if (World* w = runtime().findSystem<World>()) w->remove(*this);
}

}  // namespace physics
