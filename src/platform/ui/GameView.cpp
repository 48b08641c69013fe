/*
 * Draws one frame of the game in layers, from the clear to the labels, into a target the caller
 * gives. GameView::draw fixes the order and binds the target, and a Pass made for that one call
 * turns components into textured quads. Text, images and controls all end in Pass::rect, which
 * hands the painter a quad and so has to run between its begin and end. Fonts, the offscreen
 * target and the reported messages stay in the view from one frame to the next. A font, sprite or
 * scene that throws is logged through errorOnce, and the rest of the frame still gets drawn.
 */
#include "platform/ui/GameView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/DisplayMapping.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/ImmediateGui.h"
#include "platform/ui/Sprites.h"

namespace ui {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

// Screen pixels (origin bottom-left) to clip space over the whole target.
render::Matrix4x4 screenProjection(const engine::Screen& screen) {
  // Each row scales by 2 / size and then subtracts 1: on a screen 800 wide, x = 0 gives -1, 400
  // gives 0 and 800 gives 1.
  render::Matrix4x4 m;
  m.m[0] = {2.0f / static_cast<float>(screen.width), 0, 0, -1};
  m.m[1] = {0, 2.0f / static_cast<float>(screen.height), 0, -1};
  return m;
}

// Alpha stays as it is, so a darkened slider track is as transparent as its fill.
Color tinted(Color c, float shade) { return {c.r * shade, c.g * shade, c.b * shade, c.a}; }

// The size test comes first because the subtraction would wrap round for a name shorter than the
// tail. Case counts: ".PNG" does not match ".png".
bool endsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

// One drawing of the view: where canvas units go, and the elements' looks.
class GameView::Pass {
 public:
  Pass(GameView& view, engine::Runtime& runtime) : m_view(view), m_runtime(runtime) {}

  // Canvas units to positions the painter maps: screen pixels, or world points.
  struct Surface {
    // Screen pixels a canvas unit; at() reads it just when `world` is false, and toWorld just when
    // it is true.
    float scale = 1;
    bool world = false;
    render::Matrix4x4 toWorld;
    Vec3 at(float x, float y) const {
      return world ? toWorld.multiplyPoint3x4({x, y, 0}) : Vec3{x * scale, y * scale, 0};
    }
    // Pixels to render glyphs at, which sets their sharpness and not their size in the layout. On
    // the screen, size 20 at scale 1.5 gives 30. A world canvas has no fixed pixel scale, so the
    // font size itself is used, raised to at least 16 for canvases measured in small units.
    int glyphPixels(float fontSize) const {
      const float pixels = world ? std::max(fontSize, 16.0f) : fontSize * scale;
      return static_cast<int>(std::lround(pixels));
    }
  };

  // Returns without drawing when the camera has no active background or no picture yet, which
  // leaves the clear colour showing.
  void background(const render::Camera& camera) {
    const auto* background = camera.object().getComponent<render::CameraBackground>();
    if (!background || !background->isActiveAndEnabled() || !background->picture()) return;
    const auto& picture = background->picture();
    const engine::Screen& screen = m_runtime.screen();
    const render::DisplayMapping mapping(picture->width(), picture->height(), screen.width, screen.height,
                                         screen.orientation);
    const auto w = static_cast<float>(picture->width()), h = static_cast<float>(picture->height());
    // The corners are mapped one by one because the orientation can turn the picture. They keep
    // the order of the texture coordinates below, so each corner of the picture takes its own
    // texels along.
    std::array<Vec3, 4> corners;
    const std::array<Vec2, 4> picturePoints{Vec2{0, 0}, Vec2{w, 0}, Vec2{w, h}, Vec2{0, h}};
    for (std::size_t i = 0; i < 4; ++i) {
      const Vec2 s = mapping.cameraToScreen(picturePoints[i]);
      corners[i] = {s.x, s.y, 0};
    }
    painter().begin(screenProjection(screen), false);
    painter().quad(corners, {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}}, {1, 1, 1, 1},
                   m_view.m_renderer.textures().get(picture, render::TextureUse::Picture));
    painter().end();
  }

  void canvas(const Canvas& c, const render::Matrix4x4& viewProjection, const Surface& surface) {
    // The flag is set for world canvases, the ones the scene can hide.
    painter().begin(viewProjection, surface.world);
    tree(c.object(), surface, true);
    painter().end();
  }

  void labels(const std::vector<GuiLabel>& labels) {
    if (labels.empty()) return;
    const engine::Screen& screen = m_runtime.screen();
    painter().begin(screenProjection(screen), false);
    // The default surface has scale 1, so label units are screen pixels.
    const Surface pixels;
    for (const GuiLabel& l : labels) {
      // Turns the label's top-left origin into the painter's bottom-left one: on a screen 600
      // high, a label at y = 10 and 20 high has its lower edge at 600 - 10 - 20 = 570.
      const Rect upward{l.rect.x, static_cast<float>(screen.height) - l.rect.y - l.rect.height, l.rect.width,
                        l.rect.height};
      text(pixels, l.text, l.style.font, static_cast<float>(l.style.fontSize), upward, l.style.alignment, false,
           l.style.textColor);
    }
    painter().end();
  }

 private:
  UiPainter& painter() { return m_view.m_painter; }
  GLuint white() { return m_view.m_renderer.textures().white(); }

  // Parents come before their children, so children cover them. `isCanvas` is true just for the
  // starting object, which would otherwise be skipped as a nested canvas. EventSystem finds the
  // topmost element by the same walk, so the two have to change together.
  void tree(const engine::SceneObject& o, const Surface& surface, bool isCanvas) {
    if (!o.activeInHierarchy()) return;
    if (!isCanvas && o.getComponent<Canvas>()) return;  // drawn as a canvas of its own
    for (const Graphic* g : o.getComponents<Graphic>())
      if (g->enabled()) element(*g, surface);
    for (const engine::SceneObject* child : o.children()) tree(*child, surface, false);
  }

  // Each corner goes through Surface::at on its own, so a rectangle on a tilted world canvas
  // becomes a tilted quad.
  void rect(const Surface& s, Rect r, Color color, GLuint texture, Vec2 uvMin = {0, 0}, Vec2 uvMax = {1, 1}) {
    painter().quad(
        {s.at(r.x, r.y), s.at(r.x + r.width, r.y), s.at(r.x + r.width, r.y + r.height), s.at(r.x, r.y + r.height)},
        uvMin, uvMax, color, texture);
  }

  void text(const Surface& s, const std::string& content, const std::string& font, float size, Rect r,
            TextAnchor alignment, bool wrap, Color color) {
    // Leaves before the font is looked up, so an empty text with a missing font logs nothing.
    if (content.empty() || size <= 0) return;
    try {
      const TextLayout layout = m_view.m_fonts->layout(font, size, s.glyphPixels(size), content, r, alignment, wrap);
      for (const GlyphQuad& g : layout.glyphs)
        rect(s, g.box, color, m_view.m_renderer.textures().get(g.atlas, render::TextureUse::Picture), g.uvMin, g.uvMax);
    } catch (const std::exception& e) {
      m_view.errorOnce(m_runtime, std::string("UI text is not drawn: ") + e.what());
    }
  }

  // Gives a texture in every case: an empty name, an unknown one or a file that cannot be read all
  // end in white, which the element's colour then tints.
  GLuint sprite(const std::string& name) {
    if (name.empty()) return white();
    try {
      if (endsWith(name, ".png")) {
        return m_view.m_renderer.textures().get(render::TextureSource(m_runtime.assetsDir() / name),
                                                render::TextureUse::Picture);
      }
      if (auto made = builtInSprite(name)) return m_view.m_renderer.textures().get(made, render::TextureUse::Picture);
      m_view.errorOnce(m_runtime, "UI sprite '" + name + "' is unknown; drawn as a plain rectangle");
    } catch (const std::exception& e) {
      m_view.errorOnce(m_runtime,
                       "UI sprite '" + name + "' cannot be read (" + e.what() + "); drawn as a plain rectangle");
    }
    return white();
  }

  // The first matching type wins. The Selectable test stands last so that it takes just the
  // elements no earlier branch has drawn.
  void element(const Graphic& g, const Surface& s) {
    const Rect r = g.canvasRect();
    if (const auto* t = dynamic_cast<const Text*>(&g)) {
      text(s, t->text, t->font, t->fontSize, r, t->alignment, t->wrap, t->color);
    } else if (const auto* image = dynamic_cast<const Image*>(&g)) {
      rect(s, r, image->color, sprite(image->sprite));
    } else if (const auto* slider = dynamic_cast<const Slider*>(&g)) {
      // Works with the ends swapped too: from 10 down to 0, a value of 3 gives (3 - 10) / -10 =
      // 0.7. Equal ends would divide by zero, so they give an empty bar.
      const float range = slider->maxValue - slider->minValue;
      const float t = range != 0 ? std::clamp((slider->value() - slider->minValue) / range, 0.0f, 1.0f) : 0.0f;
      rect(s, r, tinted(slider->color, 0.45f), white());
      rect(s, {r.x, r.y, r.width * t, r.height}, slider->color, white());
      // The handle is centred on the end of the fill and overhangs the bar: at height 20 it is 12
      // wide and 24 high, and starts 2 below the bar.
      const float handle = r.height * 0.6f;
      rect(s, {r.x + r.width * t - handle / 2, r.y - r.height * 0.1f, handle, r.height * 1.2f}, {1, 1, 1, 1},
           sprite("rounded"));
    } else if (const auto* dropdown = dynamic_cast<const Dropdown*>(&g)) {
      rect(s, r, dropdown->color, sprite("rounded"));
      // With no option at the current value, such as an empty list, just the box is drawn.
      if (dropdown->value() >= 0 && dropdown->value() < static_cast<int>(dropdown->options.size())) {
        text(s, dropdown->options[static_cast<std::size_t>(dropdown->value())], "DejaVuSans", r.height * 0.45f, r,
             TextAnchor::MiddleCenter, false, {0, 0, 0, 1});
      }
    } else if (dynamic_cast<const Selectable*>(&g)) {
      rect(s, r, g.color, sprite("rounded"));
    }
  }

  GameView& m_view;
  engine::Runtime& m_runtime;
};

// Fonts have to wait for draw(), since their folder comes from the runtime. The renderer is kept
// by reference and must outlive the view.
GameView::GameView(render::Renderer& renderer) : m_renderer(renderer) {}

GameView::~GameView() = default;

void GameView::errorOnce(engine::Runtime& runtime, const std::string& message) {
  // insert() reports true just for a message not yet in the set, so a failure that recurs each
  // frame does not flood the log.
  if (m_reported.insert(message).second) runtime.log().error(message);
}

void GameView::draw(engine::Runtime& runtime, render::FrameTarget& target) {
  const std::filesystem::path fonts = runtime.assetsDir() / "fonts";
  // Fonts are kept as long as the assets folder is the same, so rendered glyphs are reused from
  // frame to frame.
  if (!m_fonts || fonts != m_fontsFolder) {
    m_fonts = std::make_unique<Fonts>(std::vector<std::filesystem::path>{fonts});
    m_fontsFolder = fonts;
  }
  Pass pass(*this, runtime);
  render::Camera* camera = render::Camera::main(runtime);
  m_renderer.clear(target, render::DrawOptions::Clear::All, camera ? camera->backgroundColor : Color{0, 0, 0, 1});

  render::Matrix4x4 cameraViewProjection;
  if (camera) {
    const auto* background = camera->object().getComponent<render::CameraBackground>();
    if (background && background->isActiveAndEnabled() && m_backdrop) {
      m_backdrop(target);
      // Depth left by the backdrop could hide the scene, so it is cleared while the colours stay.
      m_renderer.clear(target, render::DrawOptions::Clear::DepthOnly, {});
    } else {
      target.bind(true, false);
      pass.background(*camera);
    }
    // The camera takes the target's size, while the canvases below are laid out by the runtime's
    // screen.
    const render::CameraView view = camera->view(target.width(), target.height());
    try {
      // Nothing is cleared here, or the background just drawn would be lost.
      m_renderer.draw(target, view, render::collectScene(runtime), {.clear = render::DrawOptions::Clear::None});
    } catch (const std::exception& e) {
      errorOnce(runtime, std::string("the 3D scene is not drawn: ") + e.what());
    }
    // Taken from the same view as the scene, so that canvas and scene depths can be compared. It
    // stands outside the try block, so world canvases are drawn even when the scene fails.
    cameraViewProjection = view.projectionMatrix() * view.viewMatrix();
  }

  std::vector<const Canvas*> screenCanvases;
  // Pass draws into whatever is bound, and the backdrop or the scene may have changed that.
  target.bind(true, false);
  for (const Canvas* c : runtime.findObjectsOfType<Canvas>()) {
    if (!c->isActiveAndEnabled()) continue;
    // World canvases are drawn as they are found, and not at all without a camera; screen canvases
    // wait in the list so that they end up on top.
    if (!c->isWorldSpace()) {
      screenCanvases.push_back(c);
    } else if (camera) {
      Pass::Surface world;
      world.world = true;
      world.toWorld = c->canvasToWorld();
      pass.canvas(*c, cameraViewProjection, world);
    }
  }
  // The stable sort keeps canvases of equal order as found. EventSystem::elementAt sorts the same
  // way, so the canvas seen on top is also the one that gets the pointer.
  std::stable_sort(screenCanvases.begin(), screenCanvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (const Canvas* c : screenCanvases) {
    Pass::Surface screen;
    screen.scale = c->scaleFactor();
    pass.canvas(*c, screenProjection(runtime.screen()), screen);
  }
  // The handlers run inside this call, once for each draw.
  if (ImmediateGui* gui = runtime.findSystem<ImmediateGui>()) pass.labels(gui->run());
  render::gl::check("drawing the game view");
}

void GameView::composite(engine::Runtime& runtime, render::Texture2D& out) {
  // The target is made again just when the size of `out` changes.
  if (!m_offscreen || m_offscreen->width() != out.width() || m_offscreen->height() != out.height()) {
    m_offscreen =
        std::make_unique<render::OffscreenTarget>(out.width(), out.height(), render::OffscreenTarget::Contents::Color);
  }
  draw(runtime, *m_offscreen);
  m_offscreen->readColor(out);
}

std::unique_ptr<render::Texture2D> GameView::composite(engine::Runtime& runtime) {
  auto out = std::make_unique<render::Texture2D>(runtime.screen().width, runtime.screen().height);
  composite(runtime, *out);
  return out;
}

}  // namespace ui
