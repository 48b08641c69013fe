/*
 * Maps the names used in scene data to members of the menu and tutorial components, and defines
 * how two value types travel to and from JSON. The codec specialisations stand before
 * registerUiComponents() because C++ wants a specialisation declared before its first use. The
 * strings are the data's keys: changing one cuts off existing data, while a C++ member can be
 * renamed freely if its string stays. Members not listed are filled by the code at run time.
 */
#include "ui/Registration.h"

#include "platform/engine/Types.h"
#include "platform/ui/UiFields.h"
#include "ui/FillDrowdownList.h"
#include "ui/LevelSelectionButton.h"
#include "ui/LevelMenuPages.h"
#include "ui/LevelSelectionButtons.h"
#include "ui/MenuWiring.h"
#include "ui/TutorialPopupUI.h"
#include "ui/TutorialSlide.h"
#include "ui/VideoScreen.h"
#include "ui/placeholderUIManager.h"

// [r, g, b, a], bytes 0-255
template <>
struct engine::FieldCodec<wreckroom::Color32> {
  // Assigns `out` only after the checks, so a refused colour leaves the old value untouched.
  static void read(const engine::Json& j, wreckroom::Color32& out, engine::LoadContext* ctx) {
    std::vector<std::uint8_t> bytes;
    try {
      engine::readField(j, bytes, ctx);
    } catch (const engine::EngineError&) {
      // A value of the wrong kind becomes an empty list, so it fails the count below and gets the
      // same message, naming the expected form, as a list of the wrong length.
      bytes.clear();
    }
    // Alpha is required: [0, 255, 164] has three entries and is refused.
    if (bytes.size() != 4) engine::throwFieldError(j, "a colour [r, g, b, a] of bytes");
    out = {bytes[0], bytes[1], bytes[2], bytes[3]};
  }
  // Writes all four bytes, alpha included, which is the form read() demands.
  static engine::Json write(const wreckroom::Color32& c, engine::SaveContext* ctx) {
    return engine::writeField(std::vector<std::uint8_t>{c.r, c.g, c.b, c.a}, ctx);
  }
};

// {"container": id, "videoPlayer": id, "tutorialTitle": id, "tutorialContent": id}
template <>
struct engine::FieldCodec<wreckroom::TutorialPopupLayout> {
  // Each key is optional: an absent one leaves its member as it was, and an empty object changes
  // nothing.
  static void read(const engine::Json& j, wreckroom::TutorialPopupLayout& out, engine::LoadContext* ctx) {
    if (!j.is_object()) engine::throwFieldError(j, "a layout {\"container\", \"videoPlayer\", …}");
    // Walks the keys present instead of asking for the known four, so that a misspelt key raises
    // an error and is not silently ignored. Members read before the bad key keep their new values.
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
  // Writes all four keys even if the layout was read from fewer.
  static engine::Json write(const wreckroom::TutorialPopupLayout& layout, engine::SaveContext* ctx) {
    return {{"container", engine::writeField(layout.container, ctx)},
            {"videoPlayer", engine::writeField(layout.videoPlayer, ctx)},
            {"tutorialTitle", engine::writeField(layout.tutorialTitle, ctx)},
            {"tutorialContent", engine::writeField(layout.tutorialContent, ctx)}};
  }
};

namespace wreckroom {

void registerUiComponents() {
  // The lambda captures nothing, so it does not depend on when the registry runs it.
  engine::types().registerModule("gameui", [](engine::TypeRegistry& t) {
    // These spellings are what a slide's orientation holds in data.
    t.enumeration<VideoOrientation>(
        {{"Horizontal", VideoOrientation::Horizontal}, {"Vertical", VideoOrientation::Vertical}});
    t.asset<TutorialSlide>("TutorialSlide")
        .field("video", &TutorialSlide::video)
        .field("orientation", &TutorialSlide::orientation)
        .field("title", &TutorialSlide::title)
        .field("content", &TutorialSlide::content);
    // Both layouts go through the codec above. Show() needs a slide and is left out, so it is
    // called from code; Hide() takes no argument and can be bound to a control.
    t.component<TutorialPopupUI>("TutorialPopupUI")
        .field("vertical", &TutorialPopupUI::vertical)
        .field("horizontal", &TutorialPopupUI::horizontal)
        .field("popupDismissed", &TutorialPopupUI::popupDismissed)
        .method("Hide", &TutorialPopupUI::Hide);
    t.component<VideoScreen>("VideoScreen").field("videoPlayer", &VideoScreen::videoPlayer);
    t.component<LevelSelectionButton>("LevelSelectionButton")
        .field("textObject", &LevelSelectionButton::textObject)
        .field("lockIcon", &LevelSelectionButton::lockIcon)
        .field("buttonImage", &LevelSelectionButton::buttonImage)
        .field("unlockedButtonColor", &LevelSelectionButton::unlockedButtonColor)
        .field("lockedButtonColor", &LevelSelectionButton::lockedButtonColor);
    // The button list is absent because start() builds it from the catalogue. Of the redraw
    // methods, only the one taking a single number is offered to data.
    t.component<LevelSelectionButtons>("LevelSelectionButtons")
        .field("makeAppearOnPlane", &LevelSelectionButtons::makeAppearOnPlane)
        .field("closeButton", &LevelSelectionButtons::closeButton)
        .field("LevelButtonPrefab", &LevelSelectionButtons::LevelButtonPrefab)
        .field("ScrollArea", &LevelSelectionButtons::ScrollArea)
        .field("unlockManager", &LevelSelectionButtons::unlockManager)
        .field("playbuttonSounds", &LevelSelectionButtons::playbuttonSounds)
        .field("levelLockedPopup", &LevelSelectionButtons::levelLockedPopup)
        .method("updateButton", &LevelSelectionButtons::updateButton)
        .method("LevelNotUnlockedWarning", &LevelSelectionButtons::LevelNotUnlockedWarning);
    // No methods here: start() attaches the page controls' handlers itself.
    t.component<LevelMenuPages>("LevelMenuPages")
        .field("levelMenu", &LevelMenuPages::levelMenu)
        .field("scrollArea", &LevelMenuPages::scrollArea)
        .field("previousPage", &LevelMenuPages::previousPage)
        .field("nextPage", &LevelMenuPages::nextPage)
        .field("pageText", &LevelMenuPages::pageText);
    t.component<placeholderUIManager>("placeholderUIManager")
        .field("turnRightButton", &placeholderUIManager::turnRightButton)
        .field("turnLeftButton", &placeholderUIManager::turnLeftButton)
        .field("locklevelPosition", &placeholderUIManager::locklevelPosition)
        .field("turningDegree", &placeholderUIManager::turningDegree);
    // Only the replacement canvas comes from data; start() looks up the rest.
    t.component<SwapCanvas>("SwapCanvas")
        .field("animationObject", &SwapCanvas::animationObject)
        .method("NewCanvas", &SwapCanvas::NewCanvas);
    // Without fields, since the panel is found by name.
    t.component<GetUIManager>("GetUIManager");
    t.component<PlayButtonSounds>("PlayButtonSounds")
        .field("audiosource", &PlayButtonSounds::audiosource)
        .method("playSound", &PlayButtonSounds::playSound);
    // The data's name differs from the C++ method bound to it: "toggleVisibility" calls the
    // variant without an argument, which acts on the component's own object.
    t.component<UI_Manager>("UI_Manager").method("toggleVisibility", &UI_Manager::toggleOwnVisibility);
    t.component<sceneResizer>("sceneResizer")
        .field("m_SessionOrigin", &sceneResizer::m_SessionOrigin)
        .field("resizeValue", &sceneResizer::resizeValue);
    t.component<Quit>("Quit");
    // The keys repeat the members' spelling, "activObject" included, and data has to match it
    // letter for letter.
    t.component<FillDrowdownList>("FillDrowdownList")
        .field("nameOfAnimation", &FillDrowdownList::nameOfAnimation)
        .field("labelDropdown", &FillDrowdownList::labelDropdown)
        .field("dropDown", &FillDrowdownList::dropDown)
        .field("activObject", &FillDrowdownList::activObject)
        .method("nextWasClicked", &FillDrowdownList::nextWasClicked)
        .method("previousWasClicked", &FillDrowdownList::previousWasClicked)
        .method("playAnimation", &FillDrowdownList::playAnimation)
        .method("stopAnimation", &FillDrowdownList::stopAnimation);
  });
}

}  // namespace wreckroom
