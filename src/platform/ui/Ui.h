#pragma once
// On-screen UI: canvases, the layout of their elements, text, image, button, slider, dropdown,
// the selected control and the pointer-over-UI test.
//
// Layout. Every element has a rectangle laid out in its parent's: the nearest ancestor with a
// RectTransform (every Graphic is one), or the canvas. With the parent's rectangle P (canvas
// units, origin bottom-left, y up):
//   anchors    A = P at anchorMin … anchorMax (fractions of P)
//   size       = A's size + sizeDelta
//   pivot at   A.min + A.size * pivot + anchoredPosition
// and the element's rectangle is placed so that its `pivot` point (fractions of its own size)
// sits there. In data "rect": [x, y, width, height] sets anchoredPosition and sizeDelta; with
// the default anchors and pivot (0, 0) that is the element's rectangle in its parent's.
//
// Canvases. A screen-space canvas covers the screen: in pixel units (ConstantPixelSize) or
// scaled from its reference resolution (ScaleWithScreenSize, the default): by the width's ratio
// at `matchWidthOrHeight` 0, the height's at 1, and between them on a log scale (0.5 keeps the
// canvas's area in both orientations: a 1080 x 2340 reference is 2340 x 1080 units in landscape). A world-space canvas is a plane in the 3D scene: its rectangle of `size` canvas
// units around `pivot` lies in its object's XY plane (x right, y up, facing -Z like a screen)
// and is scaled by the object's transform; it is drawn with the 3D scene. A tap on the screen
// reaches a world-space canvas through its camera: the camera's ray through the tapped point
// meets the canvas's plane at the point of the canvas under the finger. Screen-space canvases lie
// over the 3D scene, so they take a tap before any world-space canvas does.
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraView.h"
#include "platform/render/RenderMath.h"

namespace ui {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(engine::Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  engine::Vec2 center() const { return {x + width / 2, y + height / 2}; }
  friend bool operator==(Rect, Rect) = default;
};

enum class CanvasRenderMode { ScreenSpaceOverlay, WorldSpace };
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public engine::Component {
 public:
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  engine::Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;
  int sortingOrder = 0;  // screen-space canvases draw in increasing order
  // World space only: the canvas's size in canvas units, the point of it at the object's
  // origin, and the camera that shows it (and will take its taps).
  engine::Vec2 size{100, 100};
  engine::Vec2 pivot{0.5f, 0.5f};
  engine::Ref<render::Camera> worldCamera;

  bool isWorldSpace() const { return renderMode == CanvasRenderMode::WorldSpace; }
  // Screen pixels per canvas unit (screen space).
  float scaleFactor() const;
  // The canvas's own rectangle in canvas units, origin at its bottom-left corner.
  Rect rect() const;
  // World space: canvas units to world, and the canvas point a ray meets (none when the ray
  // runs along the plane or points away from it).
  render::Matrix4x4 canvasToWorld() const;
  std::optional<engine::Vec2> canvasPointAt(const render::Ray& ray) const;
  // World space: the camera whose view takes the canvas's taps, `worldCamera`, else the main
  // camera (the one the game view draws the canvas with); none when there is no camera.
  render::Camera* eventCamera() const;
};

// The layout of an element (see above). A component of its own on objects that only group
// others; the base of every visible element.
class RectTransform : public engine::Component {
 public:
  engine::Vec2 anchorMin{0, 0};
  engine::Vec2 anchorMax{0, 0};
  engine::Vec2 pivot{0, 0};
  Rect rect;  // anchoredPosition (x, y) and sizeDelta (width, height)

  engine::Vec2 anchoredPosition() const { return {rect.x, rect.y}; }
  void setAnchoredPosition(engine::Vec2 p) { rect.x = p.x, rect.y = p.y; }
  engine::Vec2 sizeDelta() const { return {rect.width, rect.height}; }
  void setSizeDelta(engine::Vec2 s) { rect.width = s.x, rect.height = s.y; }

  // The canvas this element is on, none when it is on none.
  const Canvas* canvas() const;
  // The element's rectangle in its canvas's units.
  Rect canvasRect() const;
  // Screen pixels (screen-space canvases; without a canvas canvas units are pixels).
  Rect screenRect() const;
  // Where the pivot is: screen pixels with z = 0 on a screen-space canvas, the 3D point on a
  // world-space one.
  engine::Vec3 worldPosition() const;
  // The element's size in canvas units.
  engine::Vec2 size() const;
};

// Lays its active child elements out in rows from its top-left corner, in the order of the
// children, each frame (so children added by code line up before they are drawn). Each cell is
// `cellSize` canvas units, `spacing` apart, inside `padding`; a row has `constraintCount` cells,
// or with the Flexible constraint as many as the grid's width holds (at least one).
enum class GridConstraint { FixedColumnCount, Flexible };

class GridLayoutGroup : public RectTransform {
 public:
  engine::Vec2 cellSize{100, 100};
  engine::Vec2 spacing{0, 0};
  float padding = 0;
  GridConstraint constraint = GridConstraint::FixedColumnCount;
  int constraintCount = 1;  // cells per row (FixedColumnCount)

  int columns() const;
  // The rows whose cells lie wholly inside the grid's height (at least one).
  int rowsThatFit() const;
  // Places the children now.
  void arrange();

 protected:
  void lateUpdate() override { arrange(); }
};

// Base of visible elements.
class Graphic : public RectTransform {
 public:
  bool raycastTarget = true;
  engine::Color color{1, 1, 1, 1};

  // Where a press at `screenPoint` meets this element: none when it misses; 0 on a screen-space
  // canvas; on a world-space canvas, the distance from the camera to the point pressed.
  std::optional<float> hitDistance(engine::Vec2 screenPoint) const;
  bool hit(engine::Vec2 screenPoint) const { return hitDistance(screenPoint).has_value(); }
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Graphic {
 public:
  std::string text;
  float fontSize = 32;  // canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  std::string font = "DejaVuSans";
  // Breaks lines between words to fit the rectangle's width; otherwise lines run past it.
  bool wrap = true;
  Text() { raycastTarget = false; }
};

// A coloured rectangle, or a sprite tinted by the colour: a PNG file under the assets folder
// ("sprites/star.png") or one made in code ("circle", "rounded", "frame", "star").
class Image : public Graphic {
 public:
  std::string sprite;
};

// A UI event with handlers bound in data (called first) and handlers added in code. Every
// handler runs inside the runtime's error boundary, logged as "UI event handler" when it fails.
template <class... Args>
class UiEvent {
 public:
  std::vector<engine::PersistentCall> persistentCalls;

  // Release the subscription to remove the handler.
  engine::Subscription addListener(std::function<void(Args...)> fn) { return m_listeners.add(std::move(fn)); }
  // Removes the handlers added in code; those bound in data stay.
  void removeAllListeners() { m_listeners.clear(); }
  std::size_t listenerCount() const { return m_listeners.size(); }

  void invoke(engine::Runtime& runtime, Args... args) const {
    for (const auto& call : persistentCalls) runtime.guarded(kWhere, [&] { call.invoke(runtime); });
    m_listeners.raiseGuarded([&](const auto& handler) { runtime.guarded(kWhere, handler); }, args...);
  }

 private:
  static constexpr const char* kWhere = "UI event handler";
  engine::Event<Args...> m_listeners;
};

class Selectable : public Graphic {
 public:
  bool interactable = true;
  // Pointer handling, called by the event system.
  virtual void pointerPressed(engine::Vec2 /*screenPoint*/) {}
  virtual void pointerDragged(engine::Vec2 /*screenPoint*/) {}
  virtual void pointerReleased(engine::Vec2 /*screenPoint*/, bool /*overThis*/) {}
};

class Button : public Selectable {
 public:
  UiEvent<> onClick;
  void invokeClick() { onClick.invoke(runtime()); }
  void pointerReleased(engine::Vec2 screenPoint, bool overThis) override;
};

class Slider : public Selectable {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  UiEvent<float> onValueChanged;

  float value() const { return m_value; }
  // Clamped (and rounded for whole numbers); handlers run when the value changes.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  void pointerPressed(engine::Vec2 p) override { pointerDragged(p); }
  void pointerDragged(engine::Vec2 screenPoint) override;

  float initialValue = 0;  // from data

 protected:
  void awake() override { setValueWithoutNotify(initialValue); }

 private:
  float clampValue(float v) const;
  float m_value = 0;
};

class Dropdown : public Selectable {
 public:
  std::vector<std::string> options;
  UiEvent<int> onValueChanged;
  int value() const { return m_value; }
  void setValue(int v);
  // A press cycles to the next option: the headless build has no pop-up list.
  void pointerReleased(engine::Vec2 screenPoint, bool overThis) override;

 private:
  int m_value = 0;
};

// Turns pointer input into presses, drags, clicks and the selected control; installed by the app
// (runtime.installSystem<ui::EventSystem>()). Without it the UI gets no input.
class EventSystem : public engine::System {
 public:
  explicit EventSystem(engine::Runtime& runtime) : m_runtime(runtime) {}
  void inputEvents() override;

  engine::SceneObject* currentSelected() const { return m_selected.getOrNull(); }
  void setSelected(engine::SceneObject* o) { m_selected = o; }
  bool isPointerOverUI() const;
  // The topmost element with a raycast target under the point, or none: on the screen-space
  // canvases the last drawn (by sorting order, then depth first through each canvas); where none
  // is under it, the nearest element of a world-space canvas.
  Graphic* elementAt(engine::Vec2 screenPoint) const;

 private:
  engine::Runtime& m_runtime;
  engine::Ref<engine::SceneObject> m_selected;
  engine::Ref<Selectable> m_pressed;
};

// Screen point at the centre of an element: where a player would tap it (on a world-space canvas,
// where its camera shows that centre). Throws engine::EngineError for an element of a
// world-space canvas that no camera shows.
engine::Vec2 tapPoint(const Graphic& g);

// Registers the UI components with engine::types() (once; later calls do nothing).
void registerComponents();

}  // namespace ui
