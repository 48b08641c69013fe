/*
 * Fills the layout that fits a slide's orientation and plays the opening animation. Hide() only
 * begins the closing: a routine waits for the animation, switches the screen off and then fires
 * popupDismissed, so listeners find the popup already gone.
 */
#include "ui/TutorialPopupUI.h"

namespace wreckroom {

void TutorialPopupUI::awake() { anim = object().getComponent<media::Animation>(); }

// The parent, where there is one, is switched together with everything under it.
engine::SceneObject& TutorialPopupUI::screen() const { return object().parent() ? *object().parent() : object(); }

void TutorialPopupUI::Show(const TutorialSlide& slide) {
  screen().setActive(true);
  TutorialPopupLayout& layout = slide.orientation == VideoOrientation::Horizontal ? horizontal : vertical;
  if (layout.container) layout.container->setActive(true);
  if (layout.videoPlayer) layout.videoPlayer->setClip(slide.video);
  if (layout.tutorialTitle) layout.tutorialTitle->text = slide.title;
  if (layout.tutorialContent) layout.tutorialContent->text = slide.content;
  if (layout.videoPlayer) layout.videoPlayer->Play();
  if (anim) anim->Play("TutorialPopupShow");
}

void TutorialPopupUI::Hide() {
  if (anim) anim->Play("TutorialPopupHide");
  startRoutine(FireEventAfterAnimation());
}

engine::Routine TutorialPopupUI::FireEventAfterAnimation() {
  while (anim && anim->isPlaying()) co_await engine::nextFrame();
  screen().setActive(false);
  // Clears both layouts, whichever was shown, because Show() activates one without hiding the
  // other.
  if (horizontal.container) horizontal.container->setActive(false);
  if (vertical.container) vertical.container->setActive(false);
  popupDismissed.invoke(runtime());
}

}  // namespace wreckroom
