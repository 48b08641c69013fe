#pragma once
// The round flow controller. On every state change it switches the game screen to the new state
// (panels, hints, tutorials, car tracking, the simulated car, and on a win the win panel, the
// level progress and the report); each frame of a round it watches the car and ends the round
// once the car has stopped; and on each load of the game scene it looks up what it drives.
// One controller lives for the whole run: it keeps its object across scene loads.
//
// Missing scene objects. The objects, tags and components the controller looks up are scene
// data it expects, but it does not rely on them: every lookup that finds nothing writes one line
// "UIManger: missing <what> (<field>)" to the log, and each step that needs a missing object is
// skipped while the other steps go on. The lookups are made at the game scene's load and on state
// changes, never per frame, so the lines come at those moments. A win condition or countdown text
// missing when a round ends or a level is won is looked up once more (a round may start without
// passing `wait`, e.g. straight from the start zone); without a win condition the round cannot
// end and goes on, and a win shows no stars.
// A car without its in-field flag counts as out of the field. A second controller (its scene
// loaded again) sets the state to `MainMenu` as a new controller does, then removes itself.
#include <cstdint>
#include <string_view>

#include "core/FloatVariabelSO.h"
#include "core/GameState.h"
#include "core/RoundControl.h"
#include "core/SoGameStateManager.h"
#include "gameplay/GameModeDestroy.h"
#include "persistence/UnlockManager.h"
#include "placement/MakeAppearOnPlane.h"
#include "placement/PlaceAndRotateObjectOnPlane.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"
#include "services/customAnalitycs.h"
#include "tracking/StationaryState.h"
#include "ui/LevelSelectionButtons.h"
#include "ui/TutorialSlide.h"

namespace wreckroom {

class UIManger : public engine::Component, public RoundControl {
 public:
  template <class T>
  using Ref = engine::Ref<T>;
  using Object = engine::Ref<engine::SceneObject>;

  SoGameStateManager* gameStateManager = nullptr;
  GameState gameState = GameState::MainMenu;  // copy of the store's state
  Object winMenu;
  Object gameMenu;
  Object backgroundMask;
  Ref<ui::Button> gameMenuBtn;
  Object star_1, star_2, star_3;
  Ref<ui::Text> currentLevelTxt;
  Ref<ui::Text> numberOfPushesTxt;
  Ref<ui::Text> yourScoreTxt;
  // The win panel's next-level button: offered only when there is a next level to go to.
  Object nextLevelButton;
  // Entries into `round` since the level was started.
  std::int32_t numberOfPushes = 0;
  Object startposition;  // the start-zone container
  const float roundFinishDelay = 0.5f;
  float timeLeft = 0;
  Ref<ui::Text> uiCountDown;
  Object player;
  Ref<GameModeDestroy> gameModeDestroy;
  engine::TemplateRef startZone;  // scene data
  Object ug_scanPlane;
  Object ug_flickCar;
  TutorialSlide* placeCarTutorial = nullptr;  // scene data
  TutorialSlide* flickCarTutorial = nullptr;  // scene data
  Object confirmPositionButton;
  Object distanceSliderPanel;
  Object rotationSliderPanel;
  Ref<MakeAppearOnPlane> makeAppearOnPlane;
  FloatVariabelSO* destructionScore = nullptr;
  Object objectDetector;
  Ref<persistence::UnlockManager> unlockManager;
  Ref<LevelSelectionButtons> levelSelectionButtons;
  bool isRoundEnding = false;
  Ref<PlaceAndRotateObjectOnPlane> virtualCarPlace;
  Object enableScaleAndRotationPanelButton;
  Object ResetARSessionButton;
  Object LockAndStartButtonPanel;
  Ref<customAnalitycs> analytics;
  Ref<StationaryState> stationaryStateRef;
  Object startPosition;  // the start zone made at the last round end
  Object placeCarCanvas;
  Object flickCanvas;

  // Store rule: nothing when `state` is current, else store it and announce it.
  void changeGameState(GameState state);
  void changeGameState(int state);
  void resetNumberOfPushes() override { numberOfPushes = 0; }
  // Ends the round at the next frame that counts (see the watch).
  void endCurrentRound() override;

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  // The round-end watch.
  void update() override;

 private:
  void GameStateWasUpdated(GameState state);
  void UpdateUI();
  void turnOffAllUIElements();
  void toggleMenu();
  void OnSceneLoaded(const engine::Scene& scene, engine::LoadMode mode);

  void enterPutCarInPosition();
  void enterWait();
  void runWinSteps();
  void endRound();
  void tutorialCheck(const TutorialSlide* slide, const char* field);
  void takeCountdown();
  void takeWinCondition();
  // The held win condition, taken now when none is held.
  GameModeDestroy* winCondition();
  bool carIsInField();

  // Lookups that log what they do not find.
  void missing(std::string_view what, std::string_view field);
  engine::SceneObject* objectNamed(std::string_view name, std::string_view field);
  template <class T>
  T* componentOnNamed(std::string_view name, std::string_view type, std::string_view field);
  template <class T>
  T* firstOfType(std::string_view type, std::string_view field, bool includeInactive = false);

  bool isReal() const { return gameStateManager->isReal; }

  engine::ScopedSubscription m_stateSubscription;
  engine::ScopedSubscription m_sceneSubscription;
};

}  // namespace wreckroom
