#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

namespace ui {

using engine::Vec2;

float Canvas::scaleFactor() const {
  const auto& screen = runtime().screen();
  return referenceResolution.x > 0 ? static_cast<float>(screen.width) / referenceResolution.x : 1.0f;
}

Rect Graphic::screenRect() const {
  // Offsets add up through the parent elements; the canvas scales the sum.
  Rect r = rect;
  for (engine::SceneObject* p = object().parent(); p; p = p->parent())
    if (const auto* g = p->getComponent<Graphic>()) {
      r.x += g->rect.x;
      r.y += g->rect.y;
    }
  const Canvas* canvas = object().getComponentInParent<Canvas>();
  float s = canvas ? canvas->scaleFactor() : 1.0f;
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

bool Graphic::hit(Vec2 p) const { return raycastTarget && isActiveAndEnabled() && screenRect().contains(p); }

void Button::pointerReleased(Vec2, bool overThis) {
  if (overThis && interactable) onClick.invoke(runtime());
}

float Slider::clampValue(float v) const {
  v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  return wholeNumbers ? std::round(v) : v;
}

void Slider::setValueWithoutNotify(float v) { m_value = clampValue(v); }

void Slider::setValue(float v) {
  float c = clampValue(v);
  if (c == m_value) return;
  m_value = c;
  onValueChanged.invoke(runtime(), m_value);
}

void Slider::pointerDragged(Vec2 p) {
  if (!interactable) return;
  Rect r = screenRect();
  float t = r.width > 0 ? std::clamp((p.x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
  setValue(minValue + t * (maxValue - minValue));
}

void Dropdown::setValue(int v) {
  if (options.empty()) return;
  v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
  if (v == m_value) return;
  m_value = v;
  onValueChanged.invoke(runtime(), m_value);
}

void Dropdown::pointerReleased(Vec2, bool overThis) {
  if (overThis && interactable && !options.empty()) setValue((m_value + 1) % static_cast<int>(options.size()));
}

Graphic* EventSystem::elementAt(Vec2 p) const {
  Graphic* best = nullptr;
  int bestOrder = 0;
  for (const auto& o : m_runtime.objects()) {
    if (!o->isAlive() || !o->activeInHierarchy()) continue;
    for (auto* g : o->getComponents<Graphic>()) {
      if (!g->hit(p)) continue;
      const Canvas* c = o->getComponentInParent<Canvas>();
      int order = c ? c->sortingOrder : 0;
      if (!best || order >= bestOrder) {  // later objects draw on top
        best = g;
        bestOrder = order;
      }
    }
  }
  return best;
}

bool EventSystem::isPointerOverUI() const { return elementAt(m_runtime.input().pointerPosition()) != nullptr; }

void EventSystem::inputEvents() {
  const engine::Input& in = m_runtime.input();
  Vec2 p = in.pointerPosition();
  if (in.pointerPressedThisFrame()) {
    Graphic* g = elementAt(p);
    auto* s = g ? g->object().getComponent<Selectable>() : nullptr;
    m_pressed = s;
    m_selected = g ? &g->object() : nullptr;
    if (s) m_runtime.guarded("UI press", [&] { s->pointerPressed(p); });
  } else if (in.pointerHeld() && m_pressed) {
    m_runtime.guarded("UI drag", [&] { m_pressed->pointerDragged(p); });
  }
  if (in.pointerReleasedThisFrame() && m_pressed) {
    Selectable& s = *m_pressed;
    m_pressed = nullptr;
    Graphic* over = elementAt(p);
    bool overThis = over && &over->object() == &s.object();
    m_runtime.guarded("UI release", [&] { s.pointerReleased(p, overThis); });
  }
}

Vec2 tapPoint(const Graphic& g) { return g.screenRect().center(); }

}  // namespace ui
