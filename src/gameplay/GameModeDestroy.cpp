/*
 * Keeps the list of targets still standing and rates the level by its obstacles. Listed targets
 * remove themselves through their onDestroy event, obstacles lower the current count when hit, and
 * the rating compares that count with the one taken shortly after the start.
 */
#include "gameplay/GameModeDestroy.h"

#include <algorithm>

#include "gameplay/Obstacle.h"
#include "platform/engine/Runtime.h"

namespace wreckroom {

namespace {
constexpr float kObstacleCountDelay = 0.3f;

template <class T>
std::int32_t countActive(const engine::Runtime& runtime) {
  std::int32_t n = 0;
  for (const T* t : runtime.findObjectsOfType<T>())
    if (t->isActiveAndEnabled()) ++n;
  return n;
}
}  // namespace

void GameModeDestroy::onEnable() {
  // Nothing unsubscribes: removal from the list is idempotent, so a second subscription is harmless.
  engine::Ref<GameModeDestroy> self(this);
  // The handler holds a checked reference instead of a bare pointer, so a target that outlives
  // this object calls nothing.
  for (const auto& target : TargetList)
    if (target)
      target->onDestroy.add([self](Target& t) {
        if (self) self->deleteFromList(t);
      });
}

void GameModeDestroy::start() { startRoutine(LateStart(kObstacleCountDelay)); }

engine::Routine GameModeDestroy::LateStart(float waitTime) {
  co_await engine::waitSeconds(waitTime);
  // Both kinds are counted, since each lowers the same number when hit.
  initialNumberOFObstacles = currentNumberOfObstacles =
      countActive<Obstacle>(runtime()) + countActive<ObstacleNotHouse>(runtime());
}

void GameModeDestroy::deleteFromList(Target& target) {
  auto it = std::find_if(TargetList.begin(), TargetList.end(),
                         [&](const engine::Ref<Target>& t) { return t.getOrNull() == &target; });
  if (it != TargetList.end()) TargetList.erase(it);
}

int GameModeDestroy::returnStarRating() {
  const std::int32_t n = initialNumberOFObstacles;
  const std::int32_t c = currentNumberOfObstacles;
  const std::int64_t hit = std::int64_t{n} - c;
  // Tested before the zero count, so a level without obstacles rates 3, not 0. Of 5 obstacles, 2
  // hit gives 5 >= 4 and rating 2, while 3 hit fails 5 >= 6 and gives 1. The 64-bit difference
  // cannot overflow.
  if (hit == 0)
    starRating = 3;
  else if (c == 0)
    starRating = 0;
  else if (n >= 2 * hit)
    starRating = 2;
  else
    starRating = 1;
  return starRating;
}

void GameModeDestroy::findAllTargets() {
  TargetList.clear();
  for (Target* t : runtime().findObjectsOfType<Target>())
    if (t->isActiveAndEnabled()) TargetList.emplace_back(t);
}

}  // namespace wreckroom
