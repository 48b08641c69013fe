#pragma once
// The sweep a player makes with the phone to find the floor, from the room's default view: to
// the left of its target, to the right, and back, over four seconds from the room's time now.
#include "platform/sim/Room.h"

namespace wreckroom {

inline sim::PhonePath floorSweep(const sim::Room& room) {
  const sim::Pose from = room.defaultPhonePose();
  const engine::Vec3 at = from.position, target = room.description().phone.target;
  const double now = room.time();
  sim::PhonePath sweep;
  sweep.then(now, from)
      .then(now + 1.5, sim::lookAt(at, target + engine::Vec3{-0.3f, 0, 0.1f}))
      .then(now + 3.0, sim::lookAt(at, target + engine::Vec3{0.3f, 0, 0.1f}))
      .then(now + 4.0, from);
  return sweep;
}

}  // namespace wreckroom
