/*
 * Restyles the palette by rewriting sizes, sprites and fonts and by switching panels on and off.
 * ChangeImg remembers the chosen button and enlarges it, and resetButtons later shrinks that same
 * button. switchCategory closes everything before it opens one panel, so it needs no record of
 * which was open.
 */
#include "editor/EditorUI.h"

namespace wreckroom {

void setControlSize(engine::SceneObject& control, engine::Vec2 size) {
  for (ui::RectTransform* r : control.getComponents<ui::RectTransform>()) {
    r->rect.width = size.x;
    r->rect.height = size.y;
  }
}

void EditorUI::setBlockButtonLook(engine::SceneObject& button, engine::Vec2 size, bool highlighted) {
  setControlSize(button, size);
  const std::string* sprite = nullptr;
  if (button.name() == "wall_L")
    sprite = highlighted ? &sprite1 : &sprite1a;
  else if (button.name() == "wall")
    sprite = highlighted ? &sprite2 : &sprite2a;
  else if (button.name() == "tree")
    sprite = highlighted ? &sprite3 : &sprite3a;
  if (auto* image = button.getComponent<ui::Image>(); image && sprite) image->sprite = *sprite;
}

void EditorUI::ChangeImg(engine::SceneObject& theBtn) {
  log().write("Changing Image");
  selectedButton = &theBtn;
  setBlockButtonLook(theBtn, kChosenButtonSize, true);
}

void EditorUI::resetButtons() {
  // The reference is kept afterwards, so a second call just sets the same normal look again.
  if (selectedButton) setBlockButtonLook(selectedButton.get(), kButtonSize, false);
}

void EditorUI::togglePublishPanel() {
  if (publishPanel) publishPanel->setActive(!publishPanel->activeSelf());
}

void EditorUI::setTab(engine::Ref<engine::SceneObject>& tab, engine::Vec2 size, const char* font) {
  if (!tab) return;
  setControlSize(tab.get(), size);
  // The search includes a label that is switched off, so its font is already right when it shows
  // again.
  if (auto* label = tab->getComponentInChildren<ui::Text>(true)) label->font = font;
}

void EditorUI::switchCategory(int catIndex) {
  for (engine::Ref<engine::SceneObject>* panel : {&catBlocks, &catDeco, &catBomb, &catMisc})
    if (*panel) (*panel)->setActive(false);
  setTab(btn_catBlocks, kTabSize, kNormalFont);
  setTab(btn_catDeco, kTabSize, kNormalFont);
  const auto show = [](engine::Ref<engine::SceneObject>& panel) {
    if (panel) panel->setActive(true);
  };
  switch (catIndex) {
    case 1:
      show(catBlocks);
      setTab(btn_catBlocks, kActiveTabSize, kBoldFont);
      break;
    case 2:
      show(catDeco);
      setTab(btn_catDeco, kActiveTabSize, kBoldFont);
      break;
    case 3:
      // Neither this category nor the next has a tab button to widen, so both tabs stay at 125 by
      // 30.
      show(catBomb);
      break;
    case 4:
      show(catMisc);
      break;
    default:
      break;
  }
}

}  // namespace wreckroom
