/*
 * Instantiates a button for each catalogue level, then draws and wires it by its lock state. The
 * first build and later redraws share updateButtons(). The lock state is read there and not at the
 * click, so a newly unlocked level keeps its locked handlers until its number is redrawn. Level
 * numbers start at 1, while list entries and changeLevel() use indices from 0.
 */
#include "ui/LevelSelectionButtons.h"

#include <algorithm>
#include <string>

#include "ui/LevelSelectionButton.h"

namespace wreckroom {

void LevelSelectionButtons::start() {
  if (!makeAppearOnPlane || !LevelButtonPrefab) {
    log().warning("LevelSelectionButtons on '" + object().name() + "': no level catalogue or button template");
    return;
  }
  const std::size_t count = makeAppearOnPlane->levels.size();
  // Sized to the catalogue first, so entry and level stay matched even where an instance has no
  // button component; updateButtons() skips such an entry.
  listOfLevelSelectionButtons.assign(count, nullptr);
  for (std::size_t i = 0; i < count; ++i) {
    engine::SceneObject& b = runtime().instantiate(*LevelButtonPrefab.value, ScrollArea.getOrNull());
    listOfLevelSelectionButtons[i] = b.getComponent<ui::Button>();
  }
  updateButtons(1, static_cast<int>(count));
}

// Evaluated at each enabling, so the close button reflects whether a level stood in the room when
// the menu opened.
void LevelSelectionButtons::onEnable() {
  if (closeButton) closeButton->setActive(makeAppearOnPlane && makeAppearOnPlane->spawnedObject);
}

void LevelSelectionButtons::updateButtons(int firstButtonNumber, int lastButtonNumber) {
  const int count = static_cast<int>(listOfLevelSelectionButtons.size());
  // Both ends are cut to the buttons that exist: a call for 0 to 99 with 12 buttons redraws 1 to
  // 12.
  for (int n = std::max(firstButtonNumber, 1); n <= lastButtonNumber && n <= count; ++n) {
    const int i = n - 1;
    const engine::Ref<ui::Button>& button = listOfLevelSelectionButtons[static_cast<std::size_t>(i)];
    if (!button) continue;
    if (!unlockManager) {
      log().warning("LevelSelectionButtons on '" + object().name() + "': no unlockManager; button " +
                    std::to_string(n) + " not redrawn");
      continue;
    }
    // A level of the player's own (a level file) is open whatever the progress.
    const bool unlocked =
        unlockManager->isLevelUnlocked(n) || (makeAppearOnPlane && makeAppearOnPlane->isAddedLevel(i));
    if (auto* visuals = button->object().getComponent<LevelSelectionButton>()) {
      visuals->updateButtonVisuals(unlocked);
      visuals->setButtonText(std::to_string(n));
    }
    // Replaced, not appended: a button redrawn any number of times has one set of handlers.
    button->onClick.removeAllListeners();
    engine::Ref<LevelSelectionButtons> self(this);
    if (unlocked) {
      // The index is captured by value, so each handler keeps its own level after the loop moves
      // on.
      button->onClick.addListener([self, i] {
        if (self) self->makeAppearOnPlane->changeLevel(i);
      });
      button->onClick.addListener([self] {
        if (self && self->playbuttonSounds) self->playbuttonSounds->playSound();
      });
      button->onClick.addListener([self] {
        if (self) self->object().setActive(false);
      });
    } else {
      button->onClick.addListener([self, i] {
        if (self) self->LevelNotUnlockedWarning(i);
      });
      button->onClick.addListener([self] {
        if (self && self->levelLockedPopup) self->levelLockedPopup->setActive(true);
      });
    }
  }
}

void LevelSelectionButtons::LevelNotUnlockedWarning(int levelIndex) {
  log().write("Level " + std::to_string(levelIndex + 1) +
              " is not yet unlocked. You have to play the previous levels to unlock it");
}

}  // namespace wreckroom
