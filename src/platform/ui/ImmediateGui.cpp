#include "platform/ui/ImmediateGui.h"

#include <utility>

namespace ui {

void ImmediateGui::label(Rect rect, std::string text, const LabelStyle& style) {
  m_labels.push_back({rect, std::move(text), style});
}

std::vector<GuiLabel> ImmediateGui::run() {
  m_labels.clear();
  m_onGui.raiseGuarded([&](const auto& call) { m_runtime.guarded("UI drawing handler", call); }, *this);
  return std::exchange(m_labels, {});
}

}  // namespace ui
