#pragma once
// Pointer, keys and screen, injected by the app (window, autoplay) or by tests.
// A method that does not say how it fails does not fail.
#include <set>
#include <string>

#include "platform/engine/Math.h"

namespace engine {

enum class Key { Space, Escape, Return, Left, Right, Up, Down, W, A, S, D, Q, E, R, F, Plus, Minus };

enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4 };

// A phone display, portrait by default; headless runs may choose another size.
class Screen {
 public:
  int width = 1080;
  int height = 2340;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  float dpi = 400;
  // Frame pacing the game asks for, honoured by a window's loop (headless steps are paced by
  // their caller): wait for this many vertical blanks per frame (0: none), and aim at this many
  // frames a second (-1: the platform's own rate).
  int vSyncCount = 1;
  int targetFrameRate = -1;
};

class Input {
 public:
  // Injection: takes effect in the next step.
  void pressPointer(Vec2 at);
  void movePointer(Vec2 to);
  void releasePointer();
  void pressKey(Key k);
  void releaseKey(Key k);

  // This step's state.
  bool pointerHeld() const { return m_held; }
  bool pointerPressedThisFrame() const { return m_pressed; }
  bool pointerReleasedThisFrame() const { return m_released; }
  Vec2 pointerPosition() const { return m_position; }
  Vec2 pointerPressPosition() const { return m_pressPosition; }
  int touchCount() const { return m_held ? 1 : 0; }
  bool keyHeld(Key k) const { return m_keysHeld.count(k) > 0; }
  bool keyPressedThisFrame(Key k) const { return m_keysPressed.count(k) > 0; }

  // Called by the runtime at the start and end of each step.
  void beginFrame();
  void endFrame();

 private:
  struct Pending {
    bool press = false, release = false;
    Vec2 position;
    bool moved = false;
    std::set<Key> keyPress, keyRelease;
  } m_pending;
  bool m_held = false, m_pressed = false, m_released = false;
  Vec2 m_position, m_pressPosition;
  std::set<Key> m_keysHeld, m_keysPressed;
};

}  // namespace engine
