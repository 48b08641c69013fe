#pragma once
// A smoothed frame time and frame rate, "16.7 ms (60 fps)", drawn as an immediate-mode label in
// the top-left corner, sized from the screen's height.
#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/ImmediateGui.h"

namespace wreckroom {

class ShowFPS : public engine::Component {
 public:
  float deltaTime = 0;  // seconds, smoothed with factor 0.1

  // The label's text for a smoothed frame time.
  static std::string text(float deltaTime);

 protected:
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  void OnGUI(ui::ImmediateGui& gui) const;
  engine::ScopedSubscription m_gui;
};

}  // namespace wreckroom
