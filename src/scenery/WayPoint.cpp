/*
 * Walks an object round its waypoints in a routine that each enable starts from the first point.
 * Each pass picks the next point once the current one is reached, moves one step towards it and
 * pauses; hasBeenHit ends the routine.
 */
#include "scenery/WayPoint.h"

#include "platform/engine/Runtime.h"
#include "platform/media/Animator.h"

namespace wreckroom {

namespace {
// Squared distance below which the walker stands on a point.
constexpr float kOnPoint = 1e-10f;
constexpr float kStepPause = 0.01f;
}  // namespace

void WayPoint::onEnable() {
  currentPoint = 0;
  if (waypoints.size() <= 1) return;
  // Checked here for the whole path, since walk() and standsOnCurrentPoint() use the points
  // without a test.
  for (const auto& point : waypoints)
    if (!point) {
      warning("a waypoint is missing; it does not walk");
      return;
    }
  if (auto* animator = object().getComponent<media::Animator>()) animator->SetBool("isWalking", true);
  startRoutine(walk());
}

bool WayPoint::standsOnCurrentPoint() const {
  const engine::Vec3 d =
      waypoints[static_cast<std::size_t>(currentPoint)]->transform().position() - transform().position();
  // Both sides are squared, so 1e-10 means a distance of 1e-5 world units.
  return d.sqrLength() < kOnPoint;
}

engine::Routine WayPoint::walk() {
  for (bool firstRun = true;; firstRun = false) {
    // With three points, 2 is followed by (2 + 1) % 3 = 0, which closes the path.
    if (!firstRun && standsOnCurrentPoint()) currentPoint = (currentPoint + 1) % static_cast<int>(waypoints.size());
    if (standsOnCurrentPoint() || hasBeenHit) co_return;
    const engine::Vec3 target = waypoints[static_cast<std::size_t>(currentPoint)]->transform().position();
    if (shouldTurn) transform().lookAt(target);
    transform().setPosition(engine::moveTowards(transform().position(), target, speed * time().deltaTime()));
    co_await engine::waitSeconds(kStepPause);
  }
}

}  // namespace wreckroom
