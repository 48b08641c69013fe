#pragma once
// One numbered button of the level menu: draws whether its level is unlocked.
#include <cstdint>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

// A colour as four bytes; set on images as floats, each byte divided by 255.
struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  engine::Color toColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

class LevelSelectionButton : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> textObject;  // carries the level number's text
  engine::Ref<engine::SceneObject> lockIcon;
  engine::Ref<ui::Image> buttonImage;
  Color32 unlockedButtonColor{0, 255, 164, 255};
  Color32 lockedButtonColor{210, 210, 210, 210};

  // The background colour by state; the lock icon shows exactly when locked.
  void updateButtonVisuals(bool isUnlocked);
  void setButtonText(const std::string& txt);
};

}  // namespace wreckroom
