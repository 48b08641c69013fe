/*
 * Turns a tree of bones into jointed dynamic bodies when enabled, and stiffens them when disabled.
 * Enabling makes two passes over one list of bones: the first sets up a body for each, the second
 * joins each to the nearest bone above it. The joint ids are kept so that disabling can remove
 * them; the collision group is drawn once and reused.
 */
#include "platform/destruction/Ragdoll.h"

#include <algorithm>

#include "platform/destruction/Resting.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/World.h"

namespace destruction {

namespace {

// Limbs of very different masses pull their joints apart with the world's ten iterations.
constexpr int kJointSolverIterations = 20;
constexpr float kLimbLength = 10;  // world units

// Depth first, so a bone comes before those on objects below it; an object with several bones adds
// each.
void collectBones(const engine::SceneObject& o, std::vector<RagdollBone*>& out) {
  for (RagdollBone* b : o.getComponents<RagdollBone>()) out.push_back(b);
  for (const engine::SceneObject* child : o.children()) collectBones(*child, out);
}

physics::Rigidbody& bodyOf(RagdollBone& bone) {
  if (auto* body = bone.object().getComponent<physics::Rigidbody>()) return *body;
  return bone.object().addComponent<physics::Rigidbody>();
}

}  // namespace

std::vector<RagdollBone*> Ragdoll::bones() const {
  std::vector<RagdollBone*> out;
  collectBones(object(), out);
  return out;
}

RagdollBone* Ragdoll::boneAbove(const RagdollBone& bone) const {
  // The walk stops once it stands on the ragdoll's object, so a bone there can be found as a
  // parent, but itself gets null.
  for (const engine::SceneObject* o = &bone.object(); o != &object() && o->parent(); o = o->parent())
    if (auto* above = o->parent()->getComponent<RagdollBone>()) return above;
  return nullptr;
}

void Ragdoll::onEnable() {
  if (standingLook) standingLook->setActive(false);
  physics::World& world = runtime().system<physics::World>();
  if (!m_group) m_group = world.newCollisionGroup();
  const std::vector<RagdollBone*> list = bones();
  for (RagdollBone* bone : list) {
    physics::Rigidbody& body = bodyOf(*bone);
    body.mass = bone->mass;
    body.isKinematic = false;
    body.collisionGroup = m_group;  // the figure's own limbs do not collide
    // With gravity of length 100 the resting speed is 100 * 0.08 = 8 and the angular floor 8 / 10
    // = 0.8; a higher angular value already on the body stays.
    body.sleepSpeed = restingSpeed(world);
    // Limbs held by joints keep turning a little under a strong gravity: as much as the resting
    // speed at a limb's length.
    body.sleepAngularSpeed = std::max(body.sleepAngularSpeed, restingSpeed(world) / kLimbLength);
  }
  // Joints wait for this second pass so that both bodies already have their mass and are dynamic.
  for (RagdollBone* bone : list) {
    RagdollBone* above = boneAbove(*bone);
    if (!above) continue;
    physics::JointSpec spec;
    spec.kind = bone->joint == RagdollJoint::Hinge ? physics::JointKind::Hinge : physics::JointKind::ConeTwist;
    spec.anchor = bone->transform().position();
    // Turns the axis out of the bone's own space by its present pose.
    spec.axis = bone->transform().rotation() * bone->axis;
    spec.swingSpan = bone->swingLimit;
    spec.twistSpan = bone->twistLimit;
    spec.lowerAngle = bone->lowerLimit;
    spec.upperAngle = bone->upperLimit;
    spec.solverIterations = kJointSolverIterations;
    m_joints.push_back(world.addJoint(bodyOf(*bone), &bodyOf(*above), spec));
  }
}

void Ragdoll::onDisable() {
  physics::World* world = runtime().findSystem<physics::World>();
  // The ids are dropped even when there is no world left, so the next enabling starts with an
  // empty list.
  for (physics::JointId joint : m_joints)
    if (world) world->removeJoint(joint);
  m_joints.clear();
  // Stiff again where it lies.
  for (RagdollBone* bone : bones())
    if (auto* body = bone->object().getComponent<physics::Rigidbody>()) body->isKinematic = true;
}

}  // namespace destruction
