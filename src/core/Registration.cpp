/*
 * Tells the engine's type registry which core components exist and which of their fields and
 * methods can be reached by name. registerCoreComponents registers the game-state types first,
 * then adds the module "core" with its own enumeration and components. The strings are the lookup
 * keys, so data that uses an old spelling no longer matches once one is changed here.
 */
#include "core/Registration.h"

#include "core/GoToSceneButton.h"
#include "core/SceneLoader.h"
#include "core/StateGatedCollider.h"
#include "core/UIManger.h"
#include "core/startPositionManager.h"
#include "platform/engine/Types.h"

namespace wreckroom {

void registerCoreComponents() {
  registerGameStateTypes();
  engine::types().registerModule("core", [](engine::TypeRegistry& t) {
    // GoToSceneButton's mode field has this type, so these two names are the ones it can be given.
    t.enumeration<engine::LoadMode>({{"Single", engine::LoadMode::Single}, {"Additive", engine::LoadMode::Additive}});
    // changeGameState is overloaded for GameState and int; the typed pointer picks the GameState
    // one, since the bare member name would be ambiguous.
    void (UIManger::*changeGameState)(GameState) = &UIManger::changeGameState;
    t.component<UIManger>("UIManger")
        .field("startZone", &UIManger::startZone)
        .field("placeCarTutorial", &UIManger::placeCarTutorial)
        .field("flickCarTutorial", &UIManger::flickCarTutorial)
        .method("changeGameState", changeGameState)
        .method("resetNumberOfPushes", &UIManger::resetNumberOfPushes)
        .method("endCurrentRound", &UIManger::endCurrentRound);
    t.component<ColiderOnlyActivInPutCarInPosition>("ColiderOnlyActivInPutCarInPosition");
    t.component<ColliderOnlyActivInRound>("ColliderOnlyActivInRound");
    t.component<startPositionManager>("startPositionManager")
        .field("startPositionSign", &startPositionManager::startPositionSign)
        .field("StartpositPlaceHolder", &startPositionManager::StartpositPlaceHolder)
        .field("AnimatedStartPosition", &startPositionManager::AnimatedStartPosition)
        .method("turnOnStartingPosition", &startPositionManager::turnOnStartingPosition)
        .method("turnOffStartingPosition", &startPositionManager::turnOffStartingPosition);
    t.component<SceneLoader>("SceneLoader")
        .method("loadMainMenue", &SceneLoader::loadMainMenue)
        .method("loadGame", &SceneLoader::loadGame)
        .method("loadARQualityChecker", &SceneLoader::loadARQualityChecker);
    t.component<GoToSceneButton>("GoToSceneButton")
        .field("sceneName", &GoToSceneButton::sceneName)
        .field("mode", &GoToSceneButton::mode)
        .method("OnButtonClick", &GoToSceneButton::OnButtonClick);
  });
}

}  // namespace wreckroom
