#pragma once
// Joints between two bodies, or between a body and the world, owned by the physics world
// (World::addJoint). A joint holds its bodies in the relative pose they had when it was added.
#include <cstdint>
#include <limits>

#include "platform/engine/Math.h"

namespace physics {

enum class JointKind {
  Fixed,      // no relative motion
  ConeTwist,  // a ball joint whose swing away from the axis and twist about it are limited
  Hinge,      // turns about the axis only, within an angle range
};

struct JointSpec {
  JointKind kind = JointKind::Fixed;
  engine::Vec3 anchor;                 // world point where the bodies are joined
  engine::Vec3 axis = engine::Vec3::up();  // world direction: twist axis of a cone-twist, hinge axis
  // What one physics step may put through the joint before it breaks: the impulse pulling or
  // pushing its bodies apart (mass · units / s), and the impulse bending or twisting them about
  // the anchor (mass · units² / s).
  float breakingImpulse = std::numeric_limits<float>::infinity();
  float breakingAngularImpulse = std::numeric_limits<float>::infinity();
  float swingSpan = 45;  // cone-twist: the largest angle between the axis and its start (degrees)
  float twistSpan = 45;  // cone-twist: the largest turn about the axis either way (degrees)
  float lowerAngle = -90, upperAngle = 90;  // hinge: the angle range from the start pose (degrees)
  // Solver iterations while it acts, when more than the world's (stiff chains of joints need
  // them; the whole island it is in is then solved as often).
  int solverIterations = 0;
};

// Names a joint of one world; 0 is never used.
using JointId = std::uint64_t;

}  // namespace physics
