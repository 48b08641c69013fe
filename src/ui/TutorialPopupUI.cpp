#include "ui/TutorialPopupUI.h"

namespace wreckroom {

void TutorialPopupUI::awake() { anim = object().getComponent<media::Animation>(); }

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
  if (horizontal.container) horizontal.container->setActive(false);
  if (vertical.container) vertical.container->setActive(false);
  popupDismissed.invoke(runtime());
}

}  // namespace wreckroom

void engine::FieldReader<wreckroom::TutorialPopupLayout>::read(const engine::Json& j,
                                                               wreckroom::TutorialPopupLayout& out,
                                                               engine::LoadContext* ctx) {
  if (!j.is_object()) engine::throwFieldError(j, "a layout {\"container\", \"videoPlayer\", …}");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "container")
      engine::readField(*it, out.container, ctx);
    else if (key == "videoPlayer")
      engine::readField(*it, out.videoPlayer, ctx);
    else if (key == "tutorialTitle")
      engine::readField(*it, out.tutorialTitle, ctx);
    else if (key == "tutorialContent")
      engine::readField(*it, out.tutorialContent, ctx);
    else
      engine::throwFieldError(j, "a layout with only container, videoPlayer, tutorialTitle, tutorialContent");
  }
}
