#pragma once
// Small components that connect on-screen controls to the game: the start screen's canvas swap,
// the waiting panel, the click sound, panel toggles, the AR scene's scale and the back key.
#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/media/Media.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

// Shows another canvas instead of the start screen's "Canvas".
class SwapCanvas : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> startObject;      // "Canvas", found on the first frame
  engine::Ref<engine::SceneObject> animationObject;  // scene data: the canvas shown instead
  engine::Ref<ui::Canvas> startCanvas, animationCanvas;

  // Shows the other canvas's object, then switches the start canvas off.
  void NewCanvas();

 protected:
  void start() override;
};

// Hides the waiting panel ("WaitingPanel") once its scene runs.
class GetUIManager : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> loadingCanvas;

 protected:
  void start() override;
};

// The click sound of the menus.
class PlayButtonSounds : public engine::Component {
 public:
  engine::Ref<media::AudioSource> audiosource;  // scene data

  // From the start.
  void playSound() { audiosource->Play(); }
};

// Shows and hides panels. In scene data the component sits on the panel it toggles, and a control
// binds "toggleVisibility" with the panel as the call's target.
class UI_Manager : public engine::Component {
 public:
  void toggleVisibility(engine::SceneObject& uiElement) { uiElement.setActive(!uiElement.activeSelf()); }
  void toggleOwnVisibility() { toggleVisibility(object()); }
};

// Gives the AR session origin its scale (world units per real metre) on the first frame.
class sceneResizer : public engine::Component {
 public:
  engine::Ref<ar::ArSessionOrigin> m_SessionOrigin;  // scene data
  float resizeValue = 1;                             // scene data

 protected:
  void start() override { m_SessionOrigin->transform().setLocalScale({resizeValue, resizeValue, resizeValue}); }
};

// The back key (Escape) quits the application.
class Quit : public engine::Component {
 protected:
  void update() override;
};

}  // namespace wreckroom
