#pragma once
// The walker: leads its object (a zombie) round a closed path of waypoints until it is hit.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"

namespace wreckroom {

class WayPoint : public engine::Component {
 public:
  // The path's points in order; the walk goes back to the first after the last. Scene data.
  std::vector<engine::Ref<engine::SceneObject>> waypoints;
  int currentPoint = 0;  // the point being walked to; 0 on every enable
  float speed = 10;      // world units per second
  // Set when the car hits the figure; the walk ends at the routine's next run.
  bool hasBeenHit = false;
  bool shouldTurn = true;  // face the point being walked to

 protected:
  void onEnable() override;

 private:
  engine::Routine walk();
  bool standsOnCurrentPoint() const;
};

}  // namespace wreckroom
