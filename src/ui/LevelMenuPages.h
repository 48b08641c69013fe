#pragma once
// Pages of the level menu: the buttons of one page show, as many as the scroll area's grid holds
// in the screen's shape (portrait or landscape), and two controls turn the pages.
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"
#include "ui/LevelSelectionButtons.h"

namespace wreckroom {

class LevelMenuPages : public engine::Component {
 public:
  // Scene data.
  engine::Ref<LevelSelectionButtons> levelMenu;
  engine::Ref<ui::GridLayoutGroup> scrollArea;
  engine::Ref<ui::Button> previousPage;
  engine::Ref<ui::Button> nextPage;
  engine::Ref<ui::Text> pageText;  // "2 / 3"

  int page() const { return m_page; }
  int pageCount() const;
  int buttonsPerPage() const;
  void turnPage(int by) { m_page += by; }

 protected:
  void start() override;
  // Opened, the menu shows the page of the newest level the player may play.
  void onEnable() override { m_openAtNewest = true; }
  void lateUpdate() override;

 private:
  int buttonCount() const;
  int m_page = 0;
  bool m_openAtNewest = true;
};

}  // namespace wreckroom
