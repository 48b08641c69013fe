/*
 * Gathers injected events in m_pending; beginFrame turns them into the step's state and endFrame
 * clears what lasts one step.
 */
#include "platform/engine/Input.h"

namespace engine {

void Input::pressPointer(Vec2 at) {
  m_pending.press = true;
  m_pending.position = at;
  m_pending.moved = true;
}

void Input::movePointer(Vec2 to) {
  m_pending.position = to;
  m_pending.moved = true;
}

void Input::releasePointer() { m_pending.release = true; }
void Input::pressKey(Key k) { m_pending.keyPress.insert(k); }
void Input::releaseKey(Key k) { m_pending.keyRelease.insert(k); }

void Input::beginFrame() {
  if (m_pending.moved) m_position = m_pending.position;
  if (m_pending.press) {
    m_pressed = true;
    m_held = true;
    m_pressPosition = m_position;
  }
  // A press and a release injected between two steps make one tap within this step.
  if (m_pending.release && (m_held || m_pressed)) m_released = true;
  // Presses go in before releases, so a key tapped between two steps reads as pressed but not
  // held.
  for (Key k : m_pending.keyPress) {
    m_keysHeld.insert(k);
    m_keysPressed.insert(k);
  }
  for (Key k : m_pending.keyRelease) m_keysHeld.erase(k);
  m_pending = {};
}

void Input::endFrame() {
  // The hold ends only here, so the step that sees the release still reads as held.
  if (m_released) m_held = false;
  m_pressed = m_released = false;
  m_keysPressed.clear();
}

}  // namespace engine
