#pragma once
// The real world's own physics: the still room and the toy car in a Bullet world of their own,
// apart from the engine's physics world (the car never meets the game's virtual objects). The
// interface speaks metres and the room frame; inside, Bullet works in centimetres, because its
// tolerances (collision margins, contact thresholds) are made for bodies far larger than an
// 8 cm car.
//
// The car rolls on its wheels: while on the floor it loses speed along its heading by the
// floor's rolling resistance and sideways by the floor's sideways friction (the wheels do not
// turn sideways); walls, furniture and clutter make it bounce. It comes to rest when both have
// run out. Stepping is deterministic: the same calls give the same poses.
#include <memory>

#include "platform/sim/Pose.h"
#include "platform/sim/RoomDescription.h"
#include "platform/sim/RoomScene.h"

namespace sim {

class RealWorld {
 public:
  // Seconds of one simulation step.
  static constexpr double kStep = 1.0 / 480.0;

  RealWorld(const RoomScene& scene, const FloorDescription& floor);
  ~RealWorld();
  RealWorld(const RealWorld&) = delete;
  RealWorld& operator=(const RealWorld&) = delete;

  // Puts the car down at rest; `pose` stands the car on the floor (its origin at floor level).
  void placeCar(const Pose& pose);
  // Sets the car moving: `velocity` in metres a second, `spin` in radians a second about up.
  void launchCar(Vec3 velocity, float spin);
  void step();

  Pose carPose() const;
  Vec3 carVelocity() const;  // metres a second
  bool carAtRest() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace sim
