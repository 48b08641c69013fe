#pragma once
// The editor's palette: the four category panels and their tab buttons, the highlighted block
// button and the publish panel. The controls call it through bindings in the scene data.
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

class EditorUI : public engine::Component {
 public:
  static constexpr engine::Vec2 kChosenButtonSize{70, 70};
  static constexpr engine::Vec2 kButtonSize{50, 50};
  static constexpr engine::Vec2 kTabSize{125, 30};
  static constexpr engine::Vec2 kActiveTabSize{150, 30};
  // The tabs' text faces: bold marks the open category.
  static constexpr const char* kNormalFont = "DejaVuSans";
  static constexpr const char* kBoldFont = "DejaVuSans-Bold";

  engine::Ref<engine::SceneObject> btn_catBlocks, btn_catDeco;
  engine::Ref<engine::SceneObject> catBlocks, catDeco, catBomb, catMisc;
  // Sprites of the block buttons "wall_L", "wall" and "tree": highlighted, then normal.
  std::string sprite1, sprite2, sprite3;
  std::string sprite1a, sprite2a, sprite3a;
  engine::Ref<engine::SceneObject> selectedButton;
  engine::Ref<engine::SceneObject> publishPanel;

  // Highlights the block button just chosen.
  void ChangeImg(engine::SceneObject& theBtn);
  // After a block was created: the last chosen button back to its normal look.
  void resetButtons();
  void togglePublishPanel();
  // 1 blocks, 2 decoration, 3 bombs, 4 miscellaneous; any other value hides them all.
  void switchCategory(int catIndex);

 private:
  // Other buttons than the three named keep their image.
  void setBlockButtonLook(engine::SceneObject& button, engine::Vec2 size, bool highlighted);
  void setTab(engine::Ref<engine::SceneObject>& tab, engine::Vec2 size, const char* font);
};

// Every rectangle on the object (its image's, its button's) takes the size, in UI units.
void setControlSize(engine::SceneObject& control, engine::Vec2 size);

}  // namespace wreckroom
