#include "ui/Registration.h"

#include "ui/LevelSelectionButton.h"
#include "ui/LevelSelectionButtons.h"
#include "ui/TutorialPopupUI.h"
#include "ui/TutorialSlide.h"

namespace wreckroom {

void registerUiComponents() {
  auto& t = engine::types();
  t.enumeration<VideoOrientation>(
      {{"Horizontal", VideoOrientation::Horizontal}, {"Vertical", VideoOrientation::Vertical}});
  t.asset<TutorialSlide>("TutorialSlide")
      .field("video", &TutorialSlide::video)
      .field("orientation", &TutorialSlide::orientation)
      .field("title", &TutorialSlide::title)
      .field("content", &TutorialSlide::content);
  t.component<TutorialPopupUI>("TutorialPopupUI")
      .field("vertical", &TutorialPopupUI::vertical)
      .field("horizontal", &TutorialPopupUI::horizontal)
      .field("popupDismissed", &TutorialPopupUI::popupDismissed)
      .method("Hide", &TutorialPopupUI::Hide);
  t.component<LevelSelectionButton>("LevelSelectionButton")
      .field("textObject", &LevelSelectionButton::textObject)
      .field("lockIcon", &LevelSelectionButton::lockIcon)
      .field("buttonImage", &LevelSelectionButton::buttonImage)
      .field("unlockedButtonColor", &LevelSelectionButton::unlockedButtonColor)
      .field("lockedButtonColor", &LevelSelectionButton::lockedButtonColor);
  t.component<LevelSelectionButtons>("LevelSelectionButtons")
      .field("makeAppearOnPlane", &LevelSelectionButtons::makeAppearOnPlane)
      .field("LevelButtonPrefab", &LevelSelectionButtons::LevelButtonPrefab)
      .field("ScrollArea", &LevelSelectionButtons::ScrollArea)
      .field("unlockManager", &LevelSelectionButtons::unlockManager)
      .field("levelLockedPopup", &LevelSelectionButtons::levelLockedPopup)
      .method("updateButton", &LevelSelectionButtons::updateButton)
      .method("LevelNotUnlockedWarning", &LevelSelectionButtons::LevelNotUnlockedWarning);
}

}  // namespace wreckroom
