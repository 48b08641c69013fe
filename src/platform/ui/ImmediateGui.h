#pragma once
// Immediate-mode UI: components subscribe to `onGui` and draw labels there while the UI is
// drawn (each time a game view is drawn; not in steps that draw nothing). Label rectangles are
// in screen pixels with the origin at the top-left corner and y down.
//
//   gui = &runtime().system<ui::ImmediateGui>();
//   token = gui->onGui().add([this](ui::ImmediateGui& g) { g.label({0, 0, w, h}, text, style); });
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace ui {

struct LabelStyle {
  TextAnchor alignment = TextAnchor::UpperLeft;
  int fontSize = 16;  // pixels
  engine::Color textColor{1, 1, 1, 1};
  std::string font = "DejaVuSans";
};

struct GuiLabel {
  Rect rect;  // top-left origin, y down
  std::string text;
  LabelStyle style;
};

class ImmediateGui : public engine::System {
 public:
  explicit ImmediateGui(engine::Runtime& runtime) : m_runtime(runtime) {}

  engine::Event<ImmediateGui&>& onGui() { return m_onGui; }
  void label(Rect rect, std::string text, const LabelStyle& style = {});

  // Runs the handlers, each in its own catch, and gives the labels they drew.
  std::vector<GuiLabel> run();

 private:
  engine::Runtime& m_runtime;
  engine::Event<ImmediateGui&> m_onGui;
  std::vector<GuiLabel> m_labels;
};

}  // namespace ui
