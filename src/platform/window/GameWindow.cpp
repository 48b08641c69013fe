/*
 * Opens an SDL window with an OpenGL ES 3 context and turns SDL's event queue into the game's own
 * events. The constructor acquires the video subsystem, the window and the context in that order,
 * and the destructor gives them back in reverse. Each frame the caller is expected to drain
 * pollEvents(), draw at the size width() and height() report, then call present().
 */
#include "platform/window/GameWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <optional>

namespace window {

namespace {

[[noreturn]] void unavailable(const std::string& what) {
  throw WindowUnavailable("cannot open the game's window (" + what + "): " + SDL_GetError());
}

// An unset variable gives null and an empty one starts with the terminator; both count as not
// named.
bool named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// Key codes follow the user's keyboard layout, not the physical position of the key. The keypad's
// plus and minus give the same keys as the main ones, and a key without a case gives none, which
// pollEvents() drops.
std::optional<engine::Key> keyOf(SDL_Keycode code) {
  switch (code) {
    case SDLK_SPACE:
      return engine::Key::Space;
    case SDLK_ESCAPE:
      return engine::Key::Escape;
    case SDLK_RETURN:
      return engine::Key::Return;
    case SDLK_LEFT:
      return engine::Key::Left;
    case SDLK_RIGHT:
      return engine::Key::Right;
    case SDLK_UP:
      return engine::Key::Up;
    case SDLK_DOWN:
      return engine::Key::Down;
    case SDLK_w:
      return engine::Key::W;
    case SDLK_a:
      return engine::Key::A;
    case SDLK_s:
      return engine::Key::S;
    case SDLK_d:
      return engine::Key::D;
    case SDLK_q:
      return engine::Key::Q;
    case SDLK_e:
      return engine::Key::E;
    case SDLK_r:
      return engine::Key::R;
    case SDLK_f:
      return engine::Key::F;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
      return engine::Key::Plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return engine::Key::Minus;
    default:
      return std::nullopt;
  }
}

// Pixel 10 spans 10 to 11, so its centre is 10.5.
engine::Vec2 pixelCentre(int x, int y) { return {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}; }

}  // namespace

bool displayNamed() { return named("DISPLAY") || named("WAYLAND_DISPLAY"); }

GameWindow::GameWindow(const std::string& title, int width, int height) {
  // Mesa's EGL, as the headless context uses, rather than GLX.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) unavailable("no video");
  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before either.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  // The destructor doesn't run for a constructor that throws, so each failure below undoes by hand
  // the steps that had succeeded.
  if (!m_window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unavailable("no window");
  }
  m_context = SDL_GL_CreateContext(m_window);
  if (!m_context) {
    SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unavailable("no OpenGL ES 3 context");
  }
  SDL_GL_SetSwapInterval(1);  // where there is no vertical sync this fails harmlessly
}

GameWindow::~GameWindow() {
  // The context is released from this thread before it is deleted, and it goes before the window
  // it was made for.
  SDL_GL_MakeCurrent(m_window, nullptr);
  SDL_GL_DeleteContext(m_context);
  SDL_DestroyWindow(m_window);
  // SDL counts the initialisations of a subsystem, so this undoes only this window's own and
  // leaves video running for other users.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The last one out lets SDL free what it keeps for every subsystem (its D-Bus connection).
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

void GameWindow::makeCurrent() {
  if (SDL_GL_MakeCurrent(m_window, m_context) != 0) {
    throw WindowUnavailable(std::string("cannot make the window's context current: ") + SDL_GetError());
  }
}

// Asked of SDL on every call and not stored, so the result follows a resize at once.
int GameWindow::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m_window, &w, &h);
  return w;
}

int GameWindow::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m_window, &w, &h);
  return h;
}

std::vector<WindowEvent> GameWindow::pollEvents() {
  std::vector<WindowEvent> events;
  SDL_Event e;
  // Empties the queue, so one call can return several events, or none when nothing happened.
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        events.push_back({WindowEvent::Kind::Closed, {}, {}});
        break;
      case SDL_WINDOWEVENT:
        // SIZE_CHANGED comes for changes made by the user and by the program alike. The event
        // carries no size: the caller reads width() and height() again.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) events.push_back({WindowEvent::Kind::Resized, {}, {}});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        events.push_back({e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::PointerDown : WindowEvent::Kind::PointerUp,
                          pixelCentre(e.button.x, e.button.y),
                          {}});
        break;
      case SDL_MOUSEMOTION:
        // Moves are reported whether or not the button is down; Finger::move() decides what
        // becomes of them.
        events.push_back({WindowEvent::Kind::PointerMove, pixelCentre(e.motion.x, e.motion.y), {}});
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A key held down repeats its SDL_KEYDOWN; dropping the repeats leaves one KeyDown for
        // each press.
        if (e.key.repeat) break;
        if (const std::optional<engine::Key> key = keyOf(e.key.keysym.sym)) {
          events.push_back({e.type == SDL_KEYDOWN ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp, {}, *key});
        }
        break;
      default:
        break;
    }
  }
  return events;
}

// With a swap interval of 1 in force, this may wait for the display's next refresh.
void GameWindow::present() { SDL_GL_SwapWindow(m_window); }

}  // namespace window
