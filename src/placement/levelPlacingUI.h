#pragma once
// The placement controls: lock the level where it stands (the real level shown, the point cloud
// hidden, the start zone's placeholder shown), unlock it to move and turn it (the lock symbol's
// opening animations play), reposition it during play and reset the AR session. Whether the level
// is locked is the anchor's `isPositionLocked`.
#include "core/SoGameStateManager.h"
#include "placement/MakeAppearOnPlane.h"
#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/media/Media.h"

namespace wreckroom {

class levelPlacingUI : public engine::Component {
 public:
  static constexpr const char* kLockedText = "Reposition";
  static constexpr const char* kUnlockedText = "Lock Position";

  // Scene data.
  engine::Ref<engine::SceneObject> startGameButton;        // shown only while locked
  engine::Ref<engine::SceneObject> positionLockingButton;  // a button; a text among its children
  engine::Ref<engine::SceneObject> repositionLevelButton;  // a button
  engine::Ref<engine::SceneObject> resetARSessionButton;   // a button
  engine::Ref<ar::ArSession> ARSession;
  engine::Ref<ar::ArPointCloudManager> ARPointCloudManager;
  engine::Ref<MakeAppearOnPlane> makeAppearOnPlane;
  engine::Ref<engine::SceneObject> lockedSymbol;
  engine::Ref<engine::SceneObject> unlockedSymbol;
  engine::Ref<media::Animator> lockToggleAnimator;
  engine::Ref<media::Animator> lockToggleIconAnimator;
  engine::Ref<media::Animator> lockToggleTextAnimator;
  SoGameStateManager* gameStateManager = nullptr;  // loaded on the first frame

  // Unlocks a locked level, locks an unlocked one.
  void togglePositionLockingMode();
  void lockLevelPositioning();
  void unlockLevelPositioning();
  // The point-cloud manager and every tracked point cloud's object on or off.
  void setARPointCloud(bool state);
  // Resets the session, returns to positioning and unlocks.
  void resetARSession();
  // Hides the reposition button, returns to positioning and toggles the lock.
  void positionAndRotateLevel();

 protected:
  void start() override;

 private:
  void setToggleText(const char* text);
  void setAnimatorsEnabled(bool enabled);
  void onClick(const engine::Ref<engine::SceneObject>& control, void (levelPlacingUI::*handler)());
};

}  // namespace wreckroom
