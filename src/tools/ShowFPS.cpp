#include "tools/ShowFPS.h"

#include <cmath>
#include <cstdio>

namespace wreckroom {

namespace {

// Fixed point, halves away from zero as the display format rounds them.
std::string rounded(double value, int decimals) {
  if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
  const double scale = std::pow(10.0, decimals);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, std::round(value * scale) / scale);
  return text;
}

}  // namespace

std::string ShowFPS::text(float deltaTime) {
  // Single precision, as the values are shown: 1 / 0.4f is 2.5 there and shows as 3.
  const float milliseconds = deltaTime * 1000.0f;
  const float perSecond = 1.0f / deltaTime;
  return rounded(milliseconds, 1) + " ms (" + rounded(perSecond, 0) + " fps)";
}

void ShowFPS::onEnable() {
  m_gui = runtime().system<ui::ImmediateGui>().onGui().add([this](ui::ImmediateGui& g) { OnGUI(g); });
}

void ShowFPS::onDisable() { m_gui.release(); }

void ShowFPS::update() { deltaTime += (time().unscaledDeltaTime() - deltaTime) * 0.1f; }

void ShowFPS::OnGUI(ui::ImmediateGui& gui) const {
  const int w = runtime().screen().width;
  const int h = runtime().screen().height;
  ui::LabelStyle style;
  style.alignment = ui::TextAnchor::UpperLeft;
  style.fontSize = h * 2 / 50;
  style.textColor = {0, 0, 0.5f, 1};
  gui.label({0, 0, static_cast<float>(w), static_cast<float>(h * 2 / 100)}, text(deltaTime), style);
}

}  // namespace wreckroom
