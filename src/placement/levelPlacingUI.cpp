/*
 * Wires the placement buttons and switches the controls between a locked and an unlocked level.
 * The lock flag lives in the makeAppearOnPlane component, and the lock and unlock methods change
 * it together with the buttons, symbols, animators and point cloud, so setting the flag alone
 * would leave the display out of step. Resetting and repositioning both set the game state before
 * they touch the lock. They use the manager that start() loads, so start() has to run first.
 */
#include "placement/levelPlacingUI.h"

#include "core/StartZoneSwitch.h"
#include "placement/SceneSwitches.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

void levelPlacingUI::start() {
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
  setActiveIfPresent(startGameButton, false);
  setActiveIfPresent(repositionLevelButton, false);
  setActiveIfPresent(resetARSessionButton, false);
  onClick(repositionLevelButton, &levelPlacingUI::positionAndRotateLevel);
  onClick(positionLockingButton, &levelPlacingUI::togglePositionLockingMode);
  onClick(resetARSessionButton, &levelPlacingUI::resetARSession);
}

// A missing control or button is logged and skipped, so the remaining controls still get their
// handlers.
void levelPlacingUI::onClick(const engine::Ref<engine::SceneObject>& control, void (levelPlacingUI::*handler)()) {
  auto* button = control ? control->getComponent<ui::Button>() : nullptr;
  if (!button) {
    log().warning("levelPlacingUI on '" + object().name() + "': a control without a button" +
                  (control ? " ('" + control->name() + "')" : std::string()));
    return;
  }
  // The listener holds a Ref instead of a bare `this` and tests it at each click, so a click after
  // this component is gone does nothing.
  engine::Ref<levelPlacingUI> self(this);
  button->onClick.addListener([self, handler] {
    if (self) (self.get().*handler)();
  });
}

void levelPlacingUI::togglePositionLockingMode() {
  if (makeAppearOnPlane->isPositionLocked)
    unlockLevelPositioning();
  else
    lockLevelPositioning();
}

void levelPlacingUI::setToggleText(const char* text) {
  if (!positionLockingButton) return;
  if (auto* label = positionLockingButton->getComponentInChildren<ui::Text>(true)) label->text = text;
}

void levelPlacingUI::setAnimatorsEnabled(bool enabled) {
  // The list holds pointers to the members, which avoids copying the Refs; an animator that is not
  // set is skipped.
  for (const auto* a : {&lockToggleAnimator, &lockToggleIconAnimator, &lockToggleTextAnimator})
    if (*a) (*a)->setEnabled(enabled);
}

void levelPlacingUI::lockLevelPositioning() {
  setActiveIfPresent(startGameButton, true);
  setActiveIfPresent(lockedSymbol, true);
  setActiveIfPresent(unlockedSymbol, false);
  setToggleText(kLockedText);
  setAnimatorsEnabled(false);
  makeAppearOnPlane->setLevelVisibility(true);
  makeAppearOnPlane->isPositionLocked = true;
  if (StartZoneSwitch* zone = findStartZoneSwitch(runtime())) zone->turnOffStartingPosition();
  setARPointCloud(false);
}

void levelPlacingUI::unlockLevelPositioning() {
  setActiveIfPresent(startGameButton, false);
  setActiveIfPresent(lockedSymbol, false);
  setActiveIfPresent(unlockedSymbol, true);
  setToggleText(kUnlockedText);
  // Locking switched the animators off, so they are enabled again before the opening animations
  // are played.
  setAnimatorsEnabled(true);
  if (lockToggleAnimator) lockToggleAnimator->Play("LockOpenAnimation");
  if (lockToggleIconAnimator) lockToggleIconAnimator->Play("LockIconAnimation");
  if (lockToggleTextAnimator) lockToggleTextAnimator->Play("LockOpenTextAnimation");
  makeAppearOnPlane->setLevelVisibility(false);
  makeAppearOnPlane->isPositionLocked = false;
  setARPointCloud(true);
}

void levelPlacingUI::setARPointCloud(bool state) {
  if (!ARPointCloudManager) return;
  ARPointCloudManager->setEnabled(state);
  // The cloud objects are switched as well as the manager, so points already created follow the
  // same state.
  for (ar::ArPointCloud* cloud : ARPointCloudManager->trackables()) cloud->object().setActive(state);
}

void levelPlacingUI::resetARSession() {
  ARSession->reset();
  gameStateManager->UpdateGameState(GameState::PositionAndRotateLevel);
  unlockLevelPositioning();
}

void levelPlacingUI::positionAndRotateLevel() {
  setActiveIfPresent(repositionLevelButton, false);
  gameStateManager->UpdateGameState(GameState::PositionAndRotateLevel);
  // This toggles, so a locked level is unlocked but an unlocked one is locked, whereas
  // resetARSession() unlocks in both cases.
  togglePositionLockingMode();
}

}  // namespace wreckroom
