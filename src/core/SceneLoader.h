#pragma once
// Loads one of the game's scenes when a control asks for it, replacing the loaded scenes. The
// game state is left as it is.
#include "platform/engine/Component.h"

namespace wreckroom {

inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr const char* kGameScene = "Level_1";
inline constexpr const char* kQualityCheckScene = "CheckEnvironmentQuality";

class SceneLoader : public engine::Component {
 public:
  void loadMainMenue();
  void loadGame();
  void loadARQualityChecker();
};

}  // namespace wreckroom
