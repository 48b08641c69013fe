#include "scenery/RotatingObject.h"

#include "platform/engine/SceneObject.h"

namespace wreckroom {

float RotatingObject::localYaw() const {
  const float yaw = transform().localEulerAngles().y;
  return yaw > 180 ? yaw - 360 : yaw;
}

void RotatingObject::onEnable() {
  defaultRotation = localYaw();
  // Each enable moves the far yaw by the yaw of that moment (and flips it once more when reversed).
  turnDegree = referseRotation ? -(turnDegree + defaultRotation) : turnDegree + defaultRotation;
  startRoutine(isFullCircle ? spin() : swing());
}

engine::Routine RotatingObject::spin() {
  for (;;) {
    co_await engine::waitSeconds(turnTime);
    const engine::Vec3 e = transform().eulerAngles();
    transform().setEulerAngles(referseRotation ? e - turnSpeed : e + turnSpeed);
  }
}

engine::Routine RotatingObject::swing() {
  for (;;) {
    co_await engine::waitSeconds(turnTime);
    // Outwards the step goes the swing's way, back the other way.
    const bool forwards = reachedAngle == referseRotation;
    const engine::Vec3 e = transform().eulerAngles();
    transform().setEulerAngles(forwards ? e + turnSpeed : e - turnSpeed);
    const float yaw = localYaw();
    if (!reachedAngle)
      reachedAngle = referseRotation ? yaw <= turnDegree : yaw >= turnDegree;
    else
      reachedAngle = !(referseRotation ? yaw >= defaultRotation : yaw <= defaultRotation);
  }
}

}  // namespace wreckroom
