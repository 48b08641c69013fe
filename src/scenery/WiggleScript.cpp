/*
 * Blends an object between its start pose and a random far pose. Each far pose is drawn around the
 * stored start pose, not the current one, so offsets do not add up over time.
 */
#include "scenery/WiggleScript.h"

#include <algorithm>

#include "platform/engine/Runtime.h"

namespace wreckroom {

void WiggleScript::start() {
  startPos = transform().position();
  startRot = transform().eulerAngles();
  chooseNewEnds();
}

void WiggleScript::chooseNewEnds() {
  engine::Random& random = runtime().random();
  const auto near = [&](float centre, float range) { return random.range(centre - range, centre + range); };
  startTime = time().time();
  endPos.x = near(startPos.x, posRange);
  endPos.y = near(startPos.y, posRange);
  endPos.z = noZMove ? startPos.z : near(startPos.z, posRange);
  endRot.x = lockRotToZ ? startRot.x : near(startRot.x, rotRange);
  endRot.y = lockRotToZ ? startRot.y : near(startRot.y, rotRange);
  endRot.z = near(startRot.z, rotRange);
}

void WiggleScript::update() {
  const float t = (time().time() - startTime) / animDur;
  // The frame that ends a wiggle only draws new ends; the pose set last stays until the next
  // update.
  if (t >= 1) {
    chooseNewEnds();
    return;
  }
  // Out in the first half, back in the second.
  const float w = std::clamp(t < 0.5f ? 2 * t : 2 * (1 - t), 0.0f, 1.0f);
  // With animDur 2, 0.5 s gives t = 0.25 and w = 0.5, halfway out; 1.5 s gives t = 0.75 and w =
  // 0.5 again, on the way back.
  transform().setPosition(startPos + (endPos - startPos) * w);
  transform().setEulerAngles(startRot + (endRot - startRot) * w);
}

}  // namespace wreckroom
