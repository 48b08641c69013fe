#pragma once
// A blast: every dynamic body within `radius` of the bomb is thrown away from it, the harder the
// nearer, and the links of breakable structures that the blow overloads break.
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace destruction {

class Bomb : public engine::Component {
 public:
  float radius = 30;  // world units
  // The impulse (mass · units / s) on a body at the bomb, falling off evenly to none at `radius`.
  float force = 100;
  // The push comes from this far below the bomb, so that what it throws flies upwards.
  float upLift = 0;

  // Explodes after `delay` seconds of game time, at once for none; a wait ends, without a blast,
  // when the bomb's object is hidden or removed.
  void explode(float delay);

 private:
  engine::Routine explodeAfter(float delay);
  void blast();
};

}  // namespace destruction
