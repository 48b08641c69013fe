#pragma once
// A figure's ragdoll: the bones are objects under the ragdoll's object that carry a RagdollBone
// (and their colliders); each hangs on the nearest bone above it by a cone-twist or hinge joint.
// When the ragdoll becomes active and enabled its bones turn into dynamic bodies and the figure
// collapses; before that they are absent (the ragdoll's object inactive) or kinematic.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/physics/Joint.h"

namespace destruction {

enum class RagdollJoint { ConeTwist, Hinge };

class RagdollBone : public engine::Component {
 public:
  float mass = 1;
  // The joint to the bone it hangs on, which holds at the bone's own origin.
  RagdollJoint joint = RagdollJoint::ConeTwist;
  // In the bone's own space: the axis a cone-twist twists about and swings away from, or the
  // hinge's axis.
  engine::Vec3 axis = engine::Vec3::up();
  float swingLimit = 30;                  // cone-twist, degrees
  float twistLimit = 20;                  // cone-twist, degrees either way
  float lowerLimit = 0, upperLimit = 90;  // hinge, degrees from the pose it starts in
};

class Ragdoll : public engine::Component {
 public:
  // What the standing figure looks like (meshes that walk with it, outside the ragdoll): hidden
  // when the figure collapses, as the ragdoll's own meshes take over. Optional.
  engine::Ref<engine::SceneObject> standingLook;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  std::vector<RagdollBone*> bones() const;
  // The nearest bone above it, up to the ragdoll's object; null for none.
  RagdollBone* boneAbove(const RagdollBone& bone) const;
  std::vector<physics::JointId> m_joints;
  int m_group = 0;
};

}  // namespace destruction
