/*
 * Describes the destruction components to the engine's type registry as one module, pairing each
 * registered name with a pointer to its member. State such as links and joints is left out, as it
 * is made while a structure or ragdoll runs.
 */
#include "platform/destruction/Destruction.h"
#include "platform/engine/Types.h"

namespace destruction {

void registerComponents() {
  engine::types().registerModule("destruction", [](engine::TypeRegistry& t) {
    // The strings stand apart from the C++ names, so renaming a member leaves its registered name
    // unchanged. Component::typeName returns the component's string.
    t.component<Connectivity>("Connectivity")
        .field("mass", &Connectivity::mass)
        .field("linkStrength", &Connectivity::linkStrength)
        .field("anchorStrength", &Connectivity::anchorStrength)
        .field("strengthVariation", &Connectivity::strengthVariation)
        .field("seed", &Connectivity::seed)
        .field("contactGap", &Connectivity::contactGap)
        .field("anchors", &Connectivity::anchors);
    t.component<Bomb>("Bomb")
        .field("radius", &Bomb::radius)
        .field("force", &Bomb::force)
        .field("upLift", &Bomb::upLift)
        .method("explode", &Bomb::explode);
    // Registered ahead of RagdollBone, whose joint field has this type.
    t.enumeration<RagdollJoint>({{"ConeTwist", RagdollJoint::ConeTwist}, {"Hinge", RagdollJoint::Hinge}});
    t.component<Ragdoll>("Ragdoll").field("standingLook", &Ragdoll::standingLook);
    t.component<RagdollBone>("RagdollBone")
        .field("mass", &RagdollBone::mass)
        .field("joint", &RagdollBone::joint)
        .field("axis", &RagdollBone::axis)
        .field("swingLimit", &RagdollBone::swingLimit)
        .field("twistLimit", &RagdollBone::twistLimit)
        .field("lowerLimit", &RagdollBone::lowerLimit)
        .field("upperLimit", &RagdollBone::upperLimit);
  });
}

}  // namespace destruction
