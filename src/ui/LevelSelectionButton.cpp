/*
 * Applies the lock state and the label to the button's image, icon and text, skipping whichever of
 * them is not set.
 */
#include "ui/LevelSelectionButton.h"

namespace wreckroom {

void LevelSelectionButton::updateButtonVisuals(bool isUnlocked) {
  if (buttonImage) buttonImage->color = (isUnlocked ? unlockedButtonColor : lockedButtonColor).toColor();
  if (lockIcon) lockIcon->setActive(!isUnlocked);
}

void LevelSelectionButton::setButtonText(const std::string& txt) {
  if (!textObject) return;
  if (auto* text = textObject->getComponent<ui::Text>()) text->text = txt;
}

}  // namespace wreckroom
