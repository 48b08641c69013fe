/*
 * Decides once a frame which of the grid's buttons are active. The page controls only change
 * m_page, which may leave the range until lateUpdate() clamps it. A request to open at the newest
 * level stays pending until the unlock manager and the buttons exist.
 */
#include "ui/LevelMenuPages.h"

#include <algorithm>
#include <string>

namespace wreckroom {

void LevelMenuPages::start() {
  engine::Ref<LevelMenuPages> self(this);
  if (previousPage)
    previousPage->onClick.addListener([self] {
      if (self) self->turnPage(-1);
    });
  if (nextPage)
    nextPage->onClick.addListener([self] {
      if (self) self->turnPage(+1);
    });
}

int LevelMenuPages::buttonCount() const {
  return scrollArea ? static_cast<int>(scrollArea->object().children().size()) : 0;
}

int LevelMenuPages::buttonsPerPage() const {
  return scrollArea ? scrollArea->columns() * scrollArea->rowsThatFit() : 1;
}

int LevelMenuPages::pageCount() const {
  const int perPage = buttonsPerPage();
  // Rounds up: 7 buttons at 3 a page give (7 + 2) / 3 = 3 pages. No buttons still count as one
  // page, which keeps the clamp's upper bound at 0.
  return std::max(1, (buttonCount() + perPage - 1) / perPage);
}

void LevelMenuPages::lateUpdate() {
  if (!scrollArea) return;
  const int perPage = buttonsPerPage();
  if (m_openAtNewest && levelMenu && levelMenu->unlockManager && buttonCount() > 0) {
    const int newest = std::clamp(levelMenu->unlockManager->highestUnlockedLevel, 1, buttonCount());
    // Levels count from 1, pages from 0: level 7 at 6 a page gives 6 / 6 = 1, the second page.
    m_page = (newest - 1) / perPage;
    m_openAtNewest = false;
  }
  // The screen may have turned since the last frame: the page keeps its place in the list.
  m_page = std::clamp(m_page, 0, pageCount() - 1);
  int i = 0;
  for (engine::SceneObject* button : scrollArea->object().children()) button->setActive(i++ / perPage == m_page);
  if (previousPage) previousPage->object().setActive(m_page > 0);
  if (nextPage) nextPage->object().setActive(m_page + 1 < pageCount());
  if (pageText) pageText->text = std::to_string(m_page + 1) + " / " + std::to_string(pageCount());
  scrollArea->arrange();  // the page's buttons stand in place before they are drawn
}

}  // namespace wreckroom
