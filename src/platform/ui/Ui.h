#pragma once
// On-screen UI: canvas, text, image, button, slider, dropdown, the selected control and the
// pointer-over-UI test. Elements have a rectangle in canvas pixels (origin bottom-left, relative
// to the parent element); the canvas scales its reference resolution to the screen's width.
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace ui {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(engine::Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  engine::Vec2 center() const { return {x + width / 2, y + height / 2}; }
};

class Canvas : public engine::Component {
 public:
  engine::Vec2 referenceResolution{1080, 1920};
  int sortingOrder = 0;
  // Screen pixels per canvas pixel.
  float scaleFactor() const;
};

// Base of visible elements.
class Graphic : public engine::Component {
 public:
  Rect rect;  // canvas pixels, relative to the parent element
  bool raycastTarget = true;
  engine::Color color{1, 1, 1, 1};

  Rect screenRect() const;
  // Whether a press at `screenPoint` lands on this element.
  bool hit(engine::Vec2 screenPoint) const;
};

class Text : public Graphic {
 public:
  std::string text;
  float fontSize = 32;
  Text() { raycastTarget = false; }
};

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
  // The topmost element with a raycast target under the point, or none.
  Graphic* elementAt(engine::Vec2 screenPoint) const;

 private:
  engine::Runtime& m_runtime;
  engine::Ref<engine::SceneObject> m_selected;
  engine::Ref<Selectable> m_pressed;
};

// Screen point at the centre of an element: where a player would tap it.
engine::Vec2 tapPoint(const Graphic& g);

// Registers the UI components with engine::types() (once; later calls do nothing).
void registerComponents();

}  // namespace ui
