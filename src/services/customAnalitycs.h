#pragma once
// The game's link to the analytics service: starts the client when its scene starts and turns
// game moments into custom events.
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace wreckroom {

class customAnalitycs : public engine::Component {
 public:
  // "levelStarted" {"levelIndex"}: the 1-based number of the level switched to.
  void levelStarted(int levelIndex);
  // "levelFinished" {"levelIndex", "levelScore"}: the won level's number and its score.
  void levelFinished(int levelIndex, int score);
  // "clickedButtonName" {"buttonName"}: the selected control's object name; nothing without one.
  void clickedButtonName();

 protected:
  void start() override { startRoutine(startUp()); }

 private:
  engine::Routine startUp();
};

}  // namespace wreckroom
