#pragma once
// Objects that turn on their own: a steady spin, one degree per physics step, and a slow swing
// of the yaw that eases in and out.
#include "platform/engine/Component.h"

namespace wreckroom {

// Turns about its own down axis at `rotationSpeed` degrees per second.
class Rotator : public engine::Component {
 public:
  float rotationSpeed = 0;

 protected:
  void update() override;
};

// Turns by 1 degree about its own Y axis every physics step.
class RotateYAxis360 : public engine::Component {
 protected:
  void fixedUpdate() override;
};

// Swings its local yaw between 0 and `RotAnglez` degrees and back, easing at both ends, one way
// per 1 / `speed` seconds of game time.
class SmallYRotation : public engine::Component {
 public:
  float speed = 1;
  float RotAnglez = 45;

 protected:
  void update() override;
};

// A marker of level data with no behaviour.
class LevelAndObstacleCounter : public engine::Component {};

}  // namespace wreckroom
