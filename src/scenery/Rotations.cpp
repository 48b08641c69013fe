#include "scenery/Rotations.h"

#include <cmath>

#include "platform/engine/Runtime.h"

namespace wreckroom {

namespace {
// Goes from 0 up to `length` and back down over 2 × length, and again.
float pingPong(float t, float length) {
  const float m = std::fmod(std::abs(t), 2 * length);
  return m <= length ? m : 2 * length - m;
}
}  // namespace

void Rotator::update() {
  transform().setLocalRotation(transform().localRotation() *
                               engine::Quat::angleAxis(rotationSpeed * time().deltaTime(), {0, -1, 0}));
}

void RotateYAxis360::fixedUpdate() { transform().rotate({0, 1, 0}); }

void SmallYRotation::update() {
  const float p = pingPong(time().time() * speed, 1);
  const float s = p * p * (3 - 2 * p);
  transform().setLocalEulerAngles({0, RotAnglez * s, 0});
}

}  // namespace wreckroom
