#pragma once
// The game view as a person sees it, drawn on the current GL context in this order:
//   1. the main camera's live picture (its CameraBackground), upright and scaled to the screen
//      as render::DisplayMapping says, or the backdrop when one is set; else the camera's
//      background colour;
//   2. the 3D scene (every active mesh renderer) from the main camera;
//   3. world-space canvases, hidden where the scene is in front of them;
//   4. screen-space canvases in sorting order, each element after its parent;
//   5. the immediate-mode labels (ui::ImmediateGui, when the runtime has it installed).
// The main camera is render::Camera::main. Layout uses the runtime's screen size; a target of
// another size gets the view scaled to it.
//
//   render::HeadlessGlContext context;
//   render::Renderer renderer;
//   ui::GameView view(renderer);
//   auto picture = view.composite(runtime);  // RGBA of the screen's size: replays, screenshots
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/render/FrameTarget.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/UiPainter.h"

namespace ui {

class GameView {
 public:
  // The renderer's context must be current.
  explicit GameView(render::Renderer& renderer);
  ~GameView();

  void draw(engine::Runtime& runtime, render::FrameTarget& target);
  // Draws offscreen at the size of `out` (RGBA32, bottom row first) and reads it back there; the
  // layout stays the screen's.
  void composite(engine::Runtime& runtime, render::Texture2D& out);
  std::unique_ptr<render::Texture2D> composite(engine::Runtime& runtime);

  // Draws what lies behind the scene into the whole target where the main camera's background
  // would show its picture (a view that has the camera's world at hand draws it at the target's
  // own size, without the picture's round trip). None: the picture.
  void setBackdrop(std::function<void(render::FrameTarget&)> backdrop) { m_backdrop = std::move(backdrop); }

 private:
  class Pass;
  // Writes `message` to the runtime's log as an error the first time it comes up.
  void errorOnce(engine::Runtime& runtime, const std::string& message);

  render::Renderer& m_renderer;
  UiPainter m_painter;
  std::unique_ptr<Fonts> m_fonts;
  std::filesystem::path m_fontsFolder;
  std::unique_ptr<render::OffscreenTarget> m_offscreen;
  std::function<void(render::FrameTarget&)> m_backdrop;
  std::set<std::string> m_reported;
};

}  // namespace ui
