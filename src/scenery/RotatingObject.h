#pragma once
// The swinger and spinner: swings its object's yaw to and fro between the yaw it had when enabled
// and a far yaw, or spins it without end.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"

namespace wreckroom {

class RotatingObject : public engine::Component {
 public:
  // The swing's far yaw, in degrees; moved by the yaw at each enable (see onEnable).
  float turnDegree = 90;
  float turnTime = 0.01f;              // seconds between two steps
  engine::Vec3 turnSpeed{0, 0.1f, 0};  // Euler-angle change of one step
  bool isFullCircle = false;           // spin instead of swinging
  bool referseRotation = false;        // turn the other way
  float defaultRotation = 0;           // the yaw at enable, -180..180
  // Swing phase: false while turning towards turnDegree, true while turning back. Kept across
  // enables.
  bool reachedAngle = false;

 protected:
  void onEnable() override;

 private:
  engine::Routine spin();
  engine::Routine swing();
  float localYaw() const;  // -180..180
};

}  // namespace wreckroom
