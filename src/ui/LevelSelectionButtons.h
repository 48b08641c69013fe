#pragma once
// The level menu: one numbered button per catalogue level, drawn by whether the player's
// progress has reached it.
#include <vector>

#include "persistence/UnlockManager.h"
#include "placement/MakeAppearOnPlane.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"
#include "ui/MenuWiring.h"

namespace wreckroom {

class LevelSelectionButtons : public engine::Component {
 public:
  // Scene data.
  engine::Ref<MakeAppearOnPlane> makeAppearOnPlane;
  // Shown only while a level stands in the room: before the first level there is nothing to go back to.
  engine::Ref<engine::SceneObject> closeButton;
  engine::TemplateRef LevelButtonPrefab;
  // Built at the first frame: entry i is level number i + 1.
  std::vector<engine::Ref<ui::Button>> listOfLevelSelectionButtons;
  engine::Ref<engine::SceneObject> ScrollArea;
  engine::Ref<persistence::UnlockManager> unlockManager;
  engine::Ref<PlayButtonSounds> playbuttonSounds;
  engine::Ref<engine::SceneObject> levelLockedPopup;

  // Redraws and rewires the buttons of level numbers first..last (1-based, inclusive); numbers
  // without a button are skipped. An unlocked button chooses its level, clicks and closes the
  // menu; a locked one warns and shows the locked-level popup.
  void updateButtons(int firstButtonNumber, int lastButtonNumber);
  void updateButton(int buttonNumber) { updateButtons(buttonNumber, buttonNumber); }
  void LevelNotUnlockedWarning(int levelIndex);

 protected:
  void start() override;
  void onEnable() override;
};

}  // namespace wreckroom
