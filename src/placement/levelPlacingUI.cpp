#include "placement/levelPlacingUI.h"

#include "core/StartZoneSwitch.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

namespace {

void setActive(const engine::Ref<engine::SceneObject>& o, bool active) {
  if (o) o->setActive(active);
}

}  // namespace

void levelPlacingUI::start() {
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
  setActive(startGameButton, false);
  setActive(repositionLevelButton, false);
  setActive(resetARSessionButton, false);
  onClick(repositionLevelButton, &levelPlacingUI::positionAndRotateLevel);
  onClick(positionLockingButton, &levelPlacingUI::togglePositionLockingMode);
  onClick(resetARSessionButton, &levelPlacingUI::resetARSession);
}

void levelPlacingUI::onClick(const engine::Ref<engine::SceneObject>& control, void (levelPlacingUI::*handler)()) {
  auto* button = control ? control->getComponent<ui::Button>() : nullptr;
  if (!button) {
    log().warning("levelPlacingUI on '" + object().name() + "': a control without a button" +
                  (control ? " ('" + control->name() + "')" : std::string()));
    return;
  }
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
  for (const auto* a : {&lockToggleAnimator, &lockToggleIconAnimator, &lockToggleTextAnimator})
    if (*a) (*a)->setEnabled(enabled);
}

void levelPlacingUI::lockLevelPositioning() {
  setActive(startGameButton, true);
  setActive(lockedSymbol, true);
  setActive(unlockedSymbol, false);
  setToggleText(kLockedText);
  setAnimatorsEnabled(false);
  makeAppearOnPlane->setLevelVisibility(true);
  makeAppearOnPlane->isPositionLocked = true;
  if (StartZoneSwitch* zone = findStartZoneSwitch(runtime())) zone->turnOffStartingPosition();
  setARPointCloud(false);
}

void levelPlacingUI::unlockLevelPositioning() {
  setActive(startGameButton, false);
  setActive(lockedSymbol, false);
  setActive(unlockedSymbol, true);
  setToggleText(kUnlockedText);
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
  for (ar::ArPointCloud* cloud : ARPointCloudManager->trackables()) cloud->object().setActive(state);
}

void levelPlacingUI::resetARSession() {
  ARSession->reset();
  gameStateManager->UpdateGameState(GameState::PositionAndRotateLevel);
  unlockLevelPositioning();
}

void levelPlacingUI::positionAndRotateLevel() {
  setActive(repositionLevelButton, false);
  gameStateManager->UpdateGameState(GameState::PositionAndRotateLevel);
  togglePositionLockingMode();
}

}  // namespace wreckroom
