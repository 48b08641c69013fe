/*
 * Carries out scene changes asked for by controls: SceneLoader goes to fixed scenes,
 * GoToSceneButton to the one its fields name.
 */
#include "core/GoToSceneButton.h"
#include "core/SceneLoader.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

void SceneLoader::loadMainMenue() { runtime().loadScene(kMainMenuScene, engine::LoadMode::Single); }
void SceneLoader::loadGame() { runtime().loadScene(kGameScene, engine::LoadMode::Single); }
void SceneLoader::loadARQualityChecker() { runtime().loadScene(kQualityCheckScene, engine::LoadMode::Single); }

void GoToSceneButton::onEnable() {
  auto* button = object().getComponent<ui::Button>();
  if (!button) {
    log().warning("GoToSceneButton on '" + object().name() + "': no button on its object");
    return;
  }
  m_click = button->onClick.addListener([this] { OnButtonClick(); });
}

// The listener captures this component, so it is dropped here, and a disabled component no longer
// reacts to clicks.
void GoToSceneButton::onDisable() { m_click.release(); }

void GoToSceneButton::OnButtonClick() { runtime().loadScene(sceneName, mode); }

}  // namespace wreckroom
