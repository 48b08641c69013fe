#pragma once
// The push-and-drive car of the car bench, a scene without the game flow: a tap on the car sends
// it `pushDistance` straight ahead through its kinematic body. It stops within 0.1 world units of
// the end point, or, when a step is too long to land that near, once it has passed the end point.
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

namespace wreckroom {

class VirtualBenchCar : public engine::Component {
 public:
  static constexpr float kStopDistance = 0.1f;  // world units
  static constexpr float kTapRange = 100;       // world units

  float pushDistance = 0;  // world units, scene data
  float speed = 5;         // world units per second
  engine::Ref<physics::Rigidbody> rb;
  engine::Vec3 startPoint;
  engine::Vec3 endPoint;
  bool startMovement = false;
  float distance = 0;  // from the car to the end point

  void MoveUntilEndPoint();

 protected:
  void start() override;
  void update() override;
};

// Holds a physics body at `targetPosition`: the body's position on the first frame, moved there
// every frame after, so that it stays put unless something sets another target.
class CarMovement_Simple : public engine::Component {
 public:
  engine::Vec3 targetPosition;
  engine::Ref<physics::Rigidbody> rb;

 protected:
  void start() override;
  void update() override;
};

}  // namespace wreckroom
