#pragma once
// The desktop window of the game: SDL2 with an OpenGL ES 3 context, one of the render
// platform's context backends (the drawing code is the headless one's, drawing into
// render::DefaultFramebuffer), and its mouse and keyboard as plain events.
//
//   window::GameWindow window("wreckroom", 450, 975);  // its context is current from here on
//   render::Renderer renderer;
//   for (const window::WindowEvent& e : window.pollEvents()) ...
//   ... draw into render::DefaultFramebuffer(window.width(), window.height()) ...
//   window.present();
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Input.h"
#include "platform/engine/Math.h"
#include "platform/render/GlContext.h"

struct SDL_Window;

namespace window {

// Whether a display is named for windows to open on: DISPLAY or WAYLAND_DISPLAY set and not
// empty. Whether one can really be opened only GameWindow finds out.
bool displayNamed();

// No window could be opened: no display, no video driver, no GL ES 3 context.
class WindowUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowEvent {
  enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Resized, Closed };
  Kind kind = Kind::PointerMove;
  // Pointer events: window pixels from the top-left corner, y down, at the pixel's centre.
  engine::Vec2 position;
  // Key events.
  engine::Key key = engine::Key::Space;
};

class GameWindow : public render::GlContext {
 public:
  // A resizable window of width x height pixels with its context current on this thread;
  // throws WindowUnavailable with SDL's reason.
  GameWindow(const std::string& title, int width, int height);
  ~GameWindow() override;
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  void makeCurrent() override;

  // The drawable size in pixels.
  int width() const;
  int height() const;

  // What happened since the last call, in order: the left mouse button and the pointer, the
  // keys the game knows (repeats left out), size changes and the window being closed.
  std::vector<WindowEvent> pollEvents();
  // Shows the frame drawn into the back buffer.
  void present();

 private:
  SDL_Window* m_window = nullptr;
  void* m_context = nullptr;
};

}  // namespace window
