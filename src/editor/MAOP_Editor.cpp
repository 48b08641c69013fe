/*
 * Places the content at the first touch whose raycast hits a plane, and afterwards moves it only
 * through setRotation, which reuses its current position.
 */
#include "editor/MAOP_Editor.h"

#include "editor/GridSnap.h"

namespace wreckroom {

void MAOP_Editor::awake() {
  m_SessionOrigin = object().getComponent<ar::ArSessionOrigin>();
  m_RaycastManager = object().getComponent<ar::ArRaycastManager>();
  if (!m_SessionOrigin || !m_RaycastManager) warning("no session origin or plane raycaster on the same object");
}

void MAOP_Editor::update() {
  const engine::Input& input = runtime().input();
  if (isAlreadyPlaced || input.touchCount() == 0 || !m_Content || !m_RaycastManager) return;
  if (!m_RaycastManager->raycast(input.pointerPosition(), m_hits)) return;
  appearAt(snapToGrid(m_hits.front().pose.position));
  isAlreadyPlaced = true;
}

void MAOP_Editor::appearAt(engine::Vec3 position) {
  m_SessionOrigin->MakeContentAppearAt(m_Content->transform(), position,
                                       m_SessionOrigin->transform().rotation() * m_Rotation);
}

// A turn set before that touch leaves isAlreadyPlaced false, so the touch still places the area,
// with the new turn.
void MAOP_Editor::setRotation(engine::Quat r) {
  m_Rotation = r.normalized();
  if (m_SessionOrigin && m_Content) appearAt(m_Content->transform().position());
}

}  // namespace wreckroom
