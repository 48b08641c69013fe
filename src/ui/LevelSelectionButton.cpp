#include "ui/LevelSelectionButton.h"

namespace wreckroom {

void LevelSelectionButton::updateButtonVisuals(bool isUnlocked) {
  if (buttonImage) buttonImage->color = (isUnlocked ? unlockedButtonColor : lockedButtonColor).toColor();
  if (lockIcon) lockIcon->setActive(!isUnlocked);
}

void LevelSelectionButton::setButtonText(const std::string& txt) {
  if (!textObject) return;
  if (auto* text = textObject->getComponent<ui::Text>()) text->text = txt;
}

}  // namespace wreckroom

void engine::FieldReader<wreckroom::Color32>::read(const engine::Json& j, wreckroom::Color32& out,
                                                   engine::LoadContext*) {
  if (!j.is_array() || j.size() != 4) engine::throwFieldError(j, "a colour [r, g, b, a] of bytes");
  std::uint8_t* parts[] = {&out.r, &out.g, &out.b, &out.a};
  for (std::size_t k = 0; k < 4; ++k) {
    if (!j[k].is_number_integer() || j[k].get<int>() < 0 || j[k].get<int>() > 255)
      engine::throwFieldError(j, "a colour [r, g, b, a] of bytes");
    *parts[k] = static_cast<std::uint8_t>(j[k].get<int>());
  }
}
