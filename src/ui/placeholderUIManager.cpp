/*
 * Connects three buttons at creation to turning and locking the level. The object that does the
 * work is looked up again at each tap, so one that joins the scene after this canvas is still
 * found. Analytics is looked up once, at creation.
 */
#include "ui/placeholderUIManager.h"

#include "placement/MakeAppearOnPlane.h"
#include "placement/levelPlacingUI.h"
#include "services/customAnalitycs.h"

namespace wreckroom {

void placeholderUIManager::awake() {
  canvas = object().getComponent<ui::Canvas>();
  ARCamera = render::Camera::main(runtime());
  if (canvas) canvas->worldCamera = ARCamera;

  engine::Ref<placeholderUIManager> self(this);
  auto wire = [&](const engine::Ref<ui::Button>& button, auto action) {
    if (!button) {
      log().warning("placeholderUIManager on '" + object().name() + "': a turn or lock button is missing");
      return;
    }
    // The listener outlives this call, so it holds its own copy of the action and a reference to
    // the manager that it tests at each tap.
    button->onClick.addListener([self, action] {
      if (self) action(self.get());
    });
  };
  wire(locklevelPosition, [](placeholderUIManager& m) { m.toggleLock(); });
  wire(turnRightButton, [](placeholderUIManager& m) { m.turnBy(-m.turningDegree); });
  wire(turnLeftButton, [](placeholderUIManager& m) { m.turnBy(m.turningDegree); });

  // Reported after the button's own action.
  engine::Ref<customAnalitycs> analytics = runtime().findObjectOfType<customAnalitycs>();
  // With no analytics object at this moment the buttons still work, but their taps stay
  // unreported, as the lookup is not repeated.
  if (!analytics) return;
  for (const engine::Ref<ui::Button>* button : {&locklevelPosition, &turnRightButton, &turnLeftButton})
    if (*button)
      (*button)->onClick.addListener([analytics] {
        if (analytics) analytics->clickedButtonName();
      });
}

void placeholderUIManager::turnBy(float degrees) {
  if (auto* turner = runtime().findObjectOfType<RotationController>())
    turner->rotateByXDegree(degrees);
  else
    log().warning("placeholderUIManager: no RotationController in the scene; the level does not turn");
}

void placeholderUIManager::toggleLock() {
  if (auto* controls = runtime().findObjectOfType<levelPlacingUI>())
    controls->togglePositionLockingMode();
  else
    log().warning("placeholderUIManager: no levelPlacingUI in the scene; the level is not locked");
}

}  // namespace wreckroom
