#pragma once
// The level's win condition, on the level's object tagged "Level": the zombies still standing
// and the count of obstacles hit, which gives the star rating.
#include <cstdint>
#include <vector>

#include "gameplay/Target.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace wreckroom {

class GameModeDestroy : public engine::Component {
 public:
  // The zombies still standing; level data (or findAllTargets).
  std::vector<engine::Ref<Target>> TargetList;
  std::int32_t starRating = 3;
  // The level's obstacles (whatever their kind), counted once, 0.3 s after its first frame.
  std::int32_t initialNumberOFObstacles = 0;
  // Obstacles not yet hit; lowered by one at each obstacle hit.
  std::int32_t currentNumberOfObstacles = 0;

  int CountTargetList() const { return static_cast<int>(TargetList.size()); }
  // No obstacle hit: 3; every one hit: 0; at most half hit: 2; more than half: 1.
  int returnStarRating();
  void reduceNumberOfObstacleForScoreCalculation() { currentNumberOfObstacles -= 1; }
  // Replaces the list by every active target in the scene.
  void findAllTargets();

 protected:
  void onEnable() override;
  void start() override;

 private:
  void deleteFromList(Target& target);
  // Counts the obstacles once the level's objects have all had their first frame.
  engine::Routine LateStart(float waitTime);
};

}  // namespace wreckroom
