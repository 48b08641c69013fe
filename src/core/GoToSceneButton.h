#pragma once
// Makes the button on its own object load the scene named in the scene data.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Runtime.h"

namespace wreckroom {

class GoToSceneButton : public engine::Component {
 public:
  std::string sceneName;                             // scene data
  engine::LoadMode mode = engine::LoadMode::Single;  // scene data

  void OnButtonClick();

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  engine::ScopedSubscription m_click;
};

}  // namespace wreckroom
