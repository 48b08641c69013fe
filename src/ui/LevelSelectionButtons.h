#pragma once
// The level menu: one numbered button per catalogue level, drawn by whether the player's
// progress has reached it.
#include <vector>

#include "persistence/UnlockManager.h"
#include "placement/MakeAppearOnPlane.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

class LevelSelectionButtons : public engine::Component {
 public:
  // Scene data.
  engine::Ref<MakeAppearOnPlane> makeAppearOnPlane;
  engine::TemplateRef LevelButtonPrefab;
  // Built at the first frame: entry i is level number i + 1.
  std::vector<engine::Ref<ui::Button>> listOfLevelSelectionButtons;
  engine::Ref<engine::SceneObject> ScrollArea;
  engine::Ref<persistence::UnlockManager> unlockManager;
  engine::Ref<engine::SceneObject> levelLockedPopup;

  // Redraws and rewires the buttons of level numbers first..last (1-based, inclusive); numbers
  // without a button are skipped.
  void updateButtons(int firstButtonNumber, int lastButtonNumber);
  void updateButton(int buttonNumber) { updateButtons(buttonNumber, buttonNumber); }
  void LevelNotUnlockedWarning(int levelIndex);

 protected:
  void start() override;
};

}  // namespace wreckroom
