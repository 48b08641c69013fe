#pragma once
// What is wrong with a screen as it stands, for the layout tests: the controls a player needs
// show and can be tapped, no two tappable controls overlap, nothing runs off the screen, and every
// text fits its rectangle at a readable size.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Ui.h"

namespace wreckroom::testing {

// Smallest text a player reads on a phone held at arm's length, in screen pixels.
inline constexpr float kReadablePixels = 12;

inline bool insideRect(ui::Rect outer, ui::Rect r) {
  constexpr float slack = 0.5f;
  return r.x >= outer.x - slack && r.y >= outer.y - slack && r.x + r.width <= outer.x + outer.width + slack &&
         r.y + r.height <= outer.y + outer.height + slack;
}
inline bool rectsOverlap(ui::Rect a, ui::Rect b) {
  return std::min(a.x + a.width, b.x + b.width) > std::max(a.x, b.x) + 0.5f &&
         std::min(a.y + a.height, b.y + b.height) > std::max(a.y, b.y) + 0.5f;
}

// `needed` are the controls the player must be able to tap on the screen.
inline std::vector<std::string> screenFaults(engine::Runtime& rt, ui::Fonts& fonts,
                                             const std::vector<std::string>& needed) {
  std::vector<std::string> out;
  const ui::Rect screen{0, 0, static_cast<float>(rt.screen().width), static_cast<float>(rt.screen().height)};
  auto& events = rt.system<ui::EventSystem>();
  std::vector<const ui::Selectable*> tappable;
  for (const auto& o : rt.objects()) {
    if (!o->isAlive() || !o->activeInHierarchy()) continue;
    const ui::Canvas* canvas = o->getComponentInParent<ui::Canvas>();
    if (!canvas || canvas->isWorldSpace() || !canvas->isActiveAndEnabled() ||
        canvas->uiScaleMode == ui::CanvasScaleMode::ConstantPixelSize)
      continue;
    const std::string name = "\"" + o->name() + "\"";
    if (const auto* text = o->getComponent<ui::Text>(); text && !text->text.empty() && text->text != " ") {
      const ui::Rect r = text->canvasRect();
      const float pixels = text->fontSize * canvas->scaleFactor();
      if (!insideRect(screen, text->screenRect())) out.push_back("text " + name + " runs off the screen");
      if (pixels < kReadablePixels) out.push_back("text " + name + " is too small to read");
      const ui::TextLayout set = fonts.layout(text->font, text->fontSize, std::max(1, static_cast<int>(pixels)),
                                              text->text, r, text->alignment, text->wrap);
      if (set.width > r.width + 1 || set.height > r.height + 1) {
        std::ostringstream what;
        what << "text " << name << " needs " << set.width << " x " << set.height << " in " << r.width << " x "
             << r.height;
        out.push_back(what.str());
      }
    }
    if (const auto* control = o->getComponent<ui::Selectable>()) {
      const ui::Rect r = control->screenRect();
      if (!insideRect(screen, r)) out.push_back("control " + name + " runs off the screen");
      const ui::Graphic* top = events.elementAt(r.center());
      if (top && &top->object() == o.get()) tappable.push_back(control);
    }
  }
  for (const std::string& name : needed) {
    const bool found = std::any_of(tappable.begin(), tappable.end(),
                                   [&](const ui::Selectable* c) { return c->object().name() == name; });
    if (!found) out.push_back("control \"" + name + "\" cannot be tapped");
  }
  for (std::size_t i = 0; i < tappable.size(); ++i)
    for (std::size_t j = i + 1; j < tappable.size(); ++j)
      if (rectsOverlap(tappable[i]->screenRect(), tappable[j]->screenRect()))
        out.push_back("controls \"" + tappable[i]->object().name() + "\" and \"" + tappable[j]->object().name() +
                      "\" overlap");
  return out;
}

}  // namespace wreckroom::testing
