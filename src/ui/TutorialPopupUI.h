#pragma once
// The tutorial popup: shows one slide in the layout of its orientation, animates in, and on
// dismissal animates out before it hides and raises `popupDismissed`.
#include "platform/engine/Engine.h"
#include "platform/media/Media.h"
#include "platform/ui/Ui.h"
#include "ui/TutorialSlide.h"

namespace wreckroom {

struct TutorialPopupLayout {
  engine::Ref<engine::SceneObject> container;
  engine::Ref<media::VideoPlayer> videoPlayer;
  engine::Ref<ui::Text> tutorialTitle;
  engine::Ref<ui::Text> tutorialContent;
};

// Sits on the popup's object, whose parent is the popup's screen.
class TutorialPopupUI : public engine::Component {
 public:
  TutorialPopupLayout vertical;        // portrait
  TutorialPopupLayout horizontal;      // landscape
  engine::Ref<media::Animation> anim;  // found on the same object at creation
  ui::UiEvent<> popupDismissed;

  void Show(const TutorialSlide& slide);
  // Bound to the popup's dismiss control in scene data.
  void Hide();

 protected:
  void awake() override;

 private:
  engine::Routine FireEventAfterAnimation();
  engine::SceneObject& screen() const;
};

}  // namespace wreckroom
