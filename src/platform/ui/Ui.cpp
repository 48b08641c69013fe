/*
 * Lays out UI elements, finds the one under the pointer and passes presses, drags and releases to
 * it. An element's rectangle comes from its anchors within its parent's, up to the canvas, and is
 * then scaled to screen pixels or carried into the world by the canvas's matrix. EventSystem asks
 * elements for hits in the order the game view draws them, so what is seen on top is what gets the
 * pointer. It remembers the pressed control between frames, and controls raise their events when
 * their state changes or a click completes.
 */
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/render/MeshRenderer.h"

namespace ui {

using engine::Vec2;
using engine::Vec3;

// Blends the width and height ratios as powers of two, so that doubling and halving weigh the
// same. With a reference of 800 x 600, a screen of 1600 x 600 and a match of 0.5, the logs are 1
// and 0 and the factor is 2^0.5, about 1.41.
float Canvas::scaleFactor() const {
  if (isWorldSpace() || uiScaleMode == CanvasScaleMode::ConstantPixelSize || referenceResolution.x <= 0) return 1.0f;
  const engine::Screen& screen = runtime().screen();
  const float byWidth = std::log2(static_cast<float>(screen.width) / referenceResolution.x);
  // A match of 0 or a reference without height goes by width alone, which also keeps the division
  // below from a zero height.
  if (matchWidthOrHeight <= 0 || referenceResolution.y <= 0) return std::exp2(byWidth);
  const float byHeight = std::log2(static_cast<float>(screen.height) / referenceResolution.y);
  return std::exp2(byWidth + (byHeight - byWidth) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
}

// In canvas units: a screen 1600 wide at a factor of 2 is 800 units wide, so scaling back fills
// the screen exactly.
Rect Canvas::rect() const {
  if (isWorldSpace()) return {0, 0, size.x, size.y};
  const engine::Screen& screen = runtime().screen();
  const float s = scaleFactor();
  return {0, 0, static_cast<float>(screen.width) / s, static_cast<float>(screen.height) / s};
}

render::Matrix4x4 Canvas::canvasToWorld() const {
  // The translation applies first and puts the pivot at the transform's origin: on a 100 x 50
  // canvas with pivot (0.5, 0.5), the point (50, 25) lands there.
  return render::localToWorld(transform()) * render::Matrix4x4::translate({-pivot.x * size.x, -pivot.y * size.y, 0});
}

std::optional<Vec2> Canvas::canvasPointAt(const render::Ray& ray) const {
  const render::Matrix4x4 m = canvasToWorld();
  const engine::Vec3 origin = m.multiplyPoint3x4({});
  // The matrix's first two columns are one canvas unit along x and y, in world space. Their
  // lengths carry the canvas's scale, so the test below is measured against the normal's length.
  const engine::Vec3 ax{m(0, 0), m(1, 0), m(2, 0)}, ay{m(0, 1), m(1, 1), m(2, 1)};
  const engine::Vec3 normal = engine::cross(ax, ay);
  const float along = engine::dot(ray.direction, normal);
  // Within rounding of the plane (the canvas's axes come from a rotation): along it, no point.
  if (std::abs(along) <= 1e-6f * normal.length()) return std::nullopt;
  const float t = engine::dot(origin - ray.origin, normal) / along;
  // The plane is behind the ray's start.
  if (t < 0) return std::nullopt;
  // Solve hit - origin = u * ax + v * ay in the plane.
  const engine::Vec3 d = ray.at(t) - origin;
  // Dot products with both axes give two equations for u and v, which hold for axes of any length.
  // The determinant is the normal's length squared, and a zero normal has already returned above.
  // With perpendicular axes 0.01 long, a hit 0.5 along x gives u = 0.005 / 0.0001 = 50.
  const float aa = engine::dot(ax, ax), ab = engine::dot(ax, ay), bb = engine::dot(ay, ay);
  const float da = engine::dot(d, ax), db = engine::dot(d, ay), det = aa * bb - ab * ab;
  return Vec2{(da * bb - db * ab) / det, (db * aa - da * ab) / det};
}

// Can be null when neither camera exists, so callers have to check.
render::Camera* Canvas::eventCamera() const {
  if (render::Camera* own = worldCamera.getOrNull()) return own;
  return render::Camera::main(runtime());
}

const Canvas* RectTransform::canvas() const { return object().getComponentInParent<Canvas>(); }

Rect RectTransform::canvasRect() const {
  // The parent's rectangle: the nearest ancestor element, else the canvas, else the screen.
  Rect parent;
  bool found = false;
  // An element on the canvas's own object is laid out within that canvas, not within the object's
  // parent.
  if (const auto* own = object().getComponent<Canvas>()) {
    parent = own->rect();
    found = true;
  }
  // Stops at the first ancestor with a canvas or an element, passing over plain objects. On an
  // object with both, the canvas counts. For an element the call recurses, so each level resolves
  // its own parent.
  for (const engine::SceneObject* p = object().parent(); p && !found; p = p->parent()) {
    if (const auto* c = p->getComponent<Canvas>()) {
      parent = c->rect();
      found = true;
    } else if (const auto* r = p->getComponent<RectTransform>()) {
      parent = r->canvasRect();
      found = true;
    }
  }
  if (!found) {
    const engine::Screen& screen = runtime().screen();
    parent = {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
  }
  const float ax0 = parent.x + anchorMin.x * parent.width, ax1 = parent.x + anchorMax.x * parent.width;
  const float ay0 = parent.y + anchorMin.y * parent.height, ay1 = parent.y + anchorMax.y * parent.height;
  // The size is the span between the anchors plus rect's own. In a parent 800 wide with anchors 0
  // and 1, a width of -20 gives 780; with pivot 0.5 and x = 0 the pivot sits at 400 and the left
  // edge at 10. With both anchors equal, rect's size is the whole size.
  const float w = ax1 - ax0 + rect.width, h = ay1 - ay0 + rect.height;
  const float px = ax0 + (ax1 - ax0) * pivot.x + rect.x, py = ay0 + (ay1 - ay0) * pivot.y + rect.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

Rect RectTransform::screenRect() const {
  const Canvas* c = canvas();
  // Outside a canvas the layout is in screen pixels already, hence the factor 1.
  const float s = c ? c->scaleFactor() : 1.0f;
  const Rect r = canvasRect();
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

// Gives the pivot point, in world space on a world canvas and otherwise in screen pixels with z =
// 0.
engine::Vec3 RectTransform::worldPosition() const {
  const Canvas* c = canvas();
  const Rect r = canvasRect();
  const Vec2 at{r.x + pivot.x * r.width, r.y + pivot.y * r.height};
  if (c && c->isWorldSpace()) return c->canvasToWorld().multiplyPoint3x4({at.x, at.y, 0});
  const float s = c ? c->scaleFactor() : 1.0f;
  return {at.x * s, at.y * s, 0};
}

Vec2 RectTransform::size() const {
  const Rect r = canvasRect();
  return {r.width, r.height};
}

namespace {
// Cells of `cell` units, `gap` apart, that fit in `room` units after the padding on both sides.
int cellsThatFit(float room, float padding, float cell, float gap) {
  const float step = cell + gap;
  if (step <= 0) return 1;
  // n cells need n - 1 gaps, so one gap is added to the room before dividing: room 320, padding
  // 10, cells of 90 and gaps of 10 give 310 / 100, so 3. The minimum of 1 keeps arrange() from
  // dividing by zero.
  return std::max(1, static_cast<int>(std::floor((room - 2 * padding + gap) / step)));
}
}  // namespace

int GridLayoutGroup::columns() const {
  if (constraint == GridConstraint::FixedColumnCount) return std::max(constraintCount, 1);
  return cellsThatFit(size().x, padding, cellSize.x, spacing.x);
}

int GridLayoutGroup::rowsThatFit() const { return cellsThatFit(size().y, padding, cellSize.y, spacing.y); }

void GridLayoutGroup::arrange() {
  const int columns = this->columns();
  int i = 0;
  for (engine::SceneObject* child : object().children()) {
    const std::vector<RectTransform*> cell = child->getComponents<RectTransform>();
    // Skipped children leave no hole, since `i` counts just the ones placed. activeSelf ignores
    // the parents, so a hidden group can still be arranged.
    if (!child->activeSelf() || cell.empty()) continue;
    const int column = i % columns, row = i / columns;
    for (RectTransform* r : cell) {  // every element on the child takes the cell
      // Equal anchors at the top left make rect's size the cell's size, and y runs down from there
      // as negative numbers. With 3 columns, the fifth cell (i = 4) goes to column 1, row 1; at
      // padding 10, width 90 and gap 10 its x is 110.
      r->anchorMin = r->anchorMax = r->pivot = {0, 1};
      r->rect = {padding + static_cast<float>(column) * (cellSize.x + spacing.x),
                 -(padding + static_cast<float>(row) * (cellSize.y + spacing.y)), cellSize.x, cellSize.y};
    }
    ++i;
  }
}

// Gives no value for a miss. On the screen a hit is at 0; on a world canvas it is the distance
// from the start of the pointer's ray, which lets elementAt() compare canvases.
std::optional<float> Graphic::hitDistance(Vec2 p) const {
  if (!raycastTarget || !isActiveAndEnabled()) return std::nullopt;
  const Canvas* c = canvas();
  if (c && !c->isActiveAndEnabled()) return std::nullopt;  // a canvas switched off is not drawn either
  if (!c || !c->isWorldSpace()) return screenRect().contains(p) ? std::optional<float>(0.0f) : std::nullopt;
  const render::Camera* camera = c->eventCamera();
  if (!camera) return std::nullopt;
  const render::Ray ray = camera->screenPointToRay({p.x, p.y, 0});
  const std::optional<Vec2> at = c->canvasPointAt(ray);
  if (!at || !canvasRect().contains(*at)) return std::nullopt;
  return engine::distance(ray.origin, c->canvasToWorld().multiplyPoint3x4({at->x, at->y, 0}));
}

void Button::pointerReleased(Vec2, bool overThis) {
  // EventSystem sends a release just to the control that was pressed, so a click needs both on the
  // same button.
  if (overThis && interactable) onClick.invoke(runtime());
}

float Slider::clampValue(float v) const {
  // std::clamp needs its bounds in order, and a slider may run from a high minValue to a low
  // maxValue.
  v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  return wholeNumbers ? std::round(v) : v;
}

void Slider::setValueWithoutNotify(float v) { m_value = clampValue(v); }

void Slider::setValue(float v) {
  float c = clampValue(v);
  // Compared after clamping, so dragging on past the end raises no further events.
  if (c == m_value) return;
  // Stored before the event, so handlers that read the slider see the new value.
  m_value = c;
  onValueChanged.invoke(runtime(), m_value);
}

void Slider::pointerDragged(Vec2 p) {
  if (!interactable) return;
  Rect r = screenRect();
  // A bar from 100, 200 wide, with the pointer at 150 gives 0.25, which is 2.5 on a range of 0 to
  // 10.
  float t = r.width > 0 ? std::clamp((p.x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
  setValue(minValue + t * (maxValue - minValue));
}

void Dropdown::setValue(int v) {
  // With no options the upper bound below would be -1.
  if (options.empty()) return;
  v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
  if (v == m_value) return;
  m_value = v;
  onValueChanged.invoke(runtime(), m_value);
}

void Dropdown::pointerReleased(Vec2, bool overThis) {
  // Each click moves to the next option and wraps round: with three options, 2 goes back to 0.
  if (overThis && interactable && !options.empty()) setValue((m_value + 1) % static_cast<int>(options.size()));
}

namespace {

// The element under the point drawn last on a screen-space canvas, which the game view draws
// depth first from the canvas's object, leaving nested canvases to be drawn on their own.
void lastDrawnUnder(const engine::SceneObject& o, bool isCanvas, Vec2 p, Graphic*& top) {
  if (!o.activeInHierarchy()) return;
  if (!isCanvas && o.getComponent<Canvas>()) return;
  // Each later hit replaces the earlier one, so `top` ends as the last drawn. Elements with
  // raycastTarget off report no hit and let the pointer through to what lies below.
  for (Graphic* g : o.getComponents<Graphic>())
    if (g->hitDistance(p)) top = g;
  for (const engine::SceneObject* child : o.children()) lastDrawnUnder(*child, false, p, top);
}

}  // namespace

Graphic* EventSystem::elementAt(Vec2 p) const {
  // Screen-space canvases in the order they are drawn: by sorting order, then as found.
  std::vector<Canvas*> screenCanvases;
  for (Canvas* c : m_runtime.findObjectsOfType<Canvas>())
    if (c->isActiveAndEnabled() && !c->isWorldSpace()) screenCanvases.push_back(c);
  std::stable_sort(screenCanvases.begin(), screenCanvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  Graphic* top = nullptr;
  for (const Canvas* c : screenCanvases) lastDrawnUnder(c->object(), true, p, top);
  // A hit on a screen canvas wins at once, as those are drawn over the world canvases.
  if (top) return top;

  Graphic* outsideCanvases = nullptr;  // laid out on the screen itself
  Graphic* nearest = nullptr;          // of the world-space canvases
  float nearestDistance = 0;
  for (const auto& o : m_runtime.objects()) {
    if (!o->isAlive() || !o->activeInHierarchy()) continue;
    const Canvas* c = o->getComponentInParent<Canvas>();
    // Elements on screen canvases were tried above.
    if (c && !c->isWorldSpace()) continue;
    for (auto* g : o->getComponents<Graphic>()) {
      const std::optional<float> distance = g->hitDistance(p);
      if (!distance) continue;
      if (!c) {
        outsideCanvases = g;
      } else if (!nearest || *distance <= nearestDistance) {  // on one canvas, later objects draw on top
        nearest = g;
        nearestDistance = *distance;
      }
    }
  }
  // Elements without a canvas come before those on world canvases, whatever the distance.
  return outsideCanvases ? outsideCanvases : nearest;
}

bool EventSystem::isPointerOverUI() const { return elementAt(m_runtime.input().pointerPosition()) != nullptr; }

// Press and release are tested separately, so a tap that begins and ends within one frame gets
// both. A drag goes to the pressed control even when the pointer has left it.
void EventSystem::inputEvents() {
  const engine::Input& in = m_runtime.input();
  Vec2 p = in.pointerPosition();
  if (in.pointerPressedThisFrame()) {
    Graphic* g = elementAt(p);
    // Looks on the hit object itself and not on its parents, so a child that takes the pointer
    // keeps the press from a button behind it.
    auto* s = g ? g->object().getComponent<Selectable>() : nullptr;
    m_pressed = s;
    // A press that hits no element clears the selection.
    m_selected = g ? &g->object() : nullptr;
    if (s) m_runtime.guarded("UI press", [&] { s->pointerPressed(p); });
  } else if (in.pointerHeld() && m_pressed) {
    m_runtime.guarded("UI drag", [&] { m_pressed->pointerDragged(p); });
  }
  if (in.pointerReleasedThisFrame() && m_pressed) {
    Selectable& s = *m_pressed;
    // Cleared before the handler runs, so the press is over whatever the handler does.
    m_pressed = nullptr;
    Graphic* over = elementAt(p);
    // Objects are compared, not components, because one object can hold several elements and any
    // of them may be the one hit.
    bool overThis = over && &over->object() == &s.object();
    m_runtime.guarded("UI release", [&] { s.pointerReleased(p, overThis); });
  }
}

// Gives the screen point of the element's centre. For a world canvas it projects through the same
// camera that hitDistance() casts its ray from, so a tap there leads back to the element; without
// a camera there is no such point, and it throws.
Vec2 tapPoint(const Graphic& g) {
  const Canvas* c = g.canvas();
  if (!c || !c->isWorldSpace()) return g.screenRect().center();
  const render::Camera* camera = c->eventCamera();
  if (!camera) throw engine::EngineError("no camera shows the world-space canvas of '" + g.object().name() + "'");
  const Vec2 centre = g.canvasRect().center();
  const Vec3 screen = camera->worldToScreenPoint(c->canvasToWorld().multiplyPoint3x4({centre.x, centre.y, 0}));
  return {screen.x, screen.y};
}

}  // namespace ui
