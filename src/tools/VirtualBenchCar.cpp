#include "tools/VirtualBenchCar.h"

#include "tools/CarRay.h"

namespace wreckroom {

void VirtualBenchCar::start() {
  rb = object().getComponent<physics::Rigidbody>();
  if (!rb) warning("no Rigidbody: the car cannot drive");
}

void VirtualBenchCar::update() {
  // No layer is kept out of raycasts, so the default layers are all of them.
  if (!startMovement && tappedOnLayer(runtime(), physics::kAllLayers, kTapRange)) {
    startPoint = transform().position();
    endPoint = startPoint + transform().forward() * pushDistance;
    distance = pushDistance;
    startMovement = true;
  }
  MoveUntilEndPoint();
}

void VirtualBenchCar::MoveUntilEndPoint() {
  if (!startMovement || !rb) return;
  rb->movePosition(transform().position() + transform().forward() * (time().deltaTime() * speed));
  const float before = distance;
  distance = engine::distance(transform().position(), endPoint);
  // A step longer than twice the stop distance can jump over the stop zone: the car would drive
  // on for ever. Moving away from the end point (the car has passed it) stops it too.
  if (distance <= kStopDistance || distance > before) startMovement = false;
}

void CarMovement_Simple::start() {
  rb = object().getComponent<physics::Rigidbody>();
  if (!rb) {
    warning("no Rigidbody: nothing to hold");
    return;
  }
  targetPosition = rb->position();
}

void CarMovement_Simple::update() {
  if (rb) rb->movePosition(targetPosition);
}

}  // namespace wreckroom
