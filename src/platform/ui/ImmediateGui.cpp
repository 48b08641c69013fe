/*
 * Gathers the labels that the handlers add during one run and hands them over, leaving the list
 * empty; labels added between runs are dropped when the next one starts.
 */
#include "platform/ui/ImmediateGui.h"

#include <utility>

namespace ui {

void ImmediateGui::label(Rect rect, std::string text, const LabelStyle& style) {
  m_labels.push_back({rect, std::move(text), style});
}

std::vector<GuiLabel> ImmediateGui::run() {
  m_labels.clear();
  m_onGui.raiseGuarded([&](const std::exception& e) { m_runtime.log().exception("UI drawing handler", e); }, *this);
  return std::exchange(m_labels, {});
}

}  // namespace ui
