#pragma once
// What a level template needs around it when it is played outside the game scene: the round flow
// controller and the screen's texts the round's components look for ("Countdown", also tagged
// "CountDownCarDetected", and "ScoreText", tagged "UI"), as the game scene "Level_1" has them.
#include <string>

#include "platform/engine/Runtime.h"
#include "platform/engine/SceneData.h"

namespace testsupport {

inline void buildGameScreen(engine::Runtime& rt) {
  rt.sceneData().buildFromText(R"([
      {"name": "Controller", "components": [{"type": "UIManger", "startZone": "StartZone"}]},
      {"name": "Screen", "components": [{"type": "Canvas"}], "children": [
        {"name": "Countdown", "tag": "CountDownCarDetected", "components": [{"type": "Text"}]},
        {"name": "ScoreText", "tag": "UI", "components": [{"type": "Text"}]}]}])",
                               nullptr, "game screen");
}

}  // namespace testsupport
