#pragma once
// The wiggle: moves and turns its object out to a random far pose near its start pose and back,
// once per `animDur`, with a new far pose each time.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace wreckroom {

class WiggleScript : public engine::Component {
 public:
  float startTime = 0;  // game time at which the current wiggle began
  float animDur = 1;    // seconds of one wiggle
  engine::Vec3 startPos, endPos;
  float posRange = 2;             // largest offset of the far position per axis, world units
  bool noZMove = true;            // the far position keeps the start's z
  engine::Vec3 startRot, endRot;  // Euler angles, degrees
  float rotRange = 1;             // largest offset of the far angles per axis
  bool lockRotToZ = false;        // turn about z only

 protected:
  void start() override;
  void update() override;

 private:
  void chooseNewEnds();
};

}  // namespace wreckroom
