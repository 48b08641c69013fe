/*
 * Runs the game flow: it shows the screens for each game state, connects itself to the game
 * scene's objects and decides when a round ends. State changes go out through the shared store and
 * come back by its event to GameStateWasUpdated, which copies the state and calls UpdateUI. The
 * controller outlives scene loads, so OnSceneLoaded refills its references whenever the game scene
 * arrives, and the screens depend on them. During a round, update counts down the time the car is
 * stopped; endRound then leads back to PutCarInPosition for another flick or on to GameWin.
 */
#include "core/UIManger.h"

#include <string>
#include <vector>

#include "core/NumberText.h"
#include "core/SceneLoader.h"
#include "core/startPositionManager.h"
#include "tools/VirtualArCar.h"
#include "tracking/RealCar.h"
#include "ui/TutorialPopupUI.h"

namespace wreckroom {

namespace {

// An empty reference is skipped, so a screen still works when the scene lacks one of its elements.
void setActive(const engine::Ref<engine::SceneObject>& o, bool active) {
  if (o) o->setActive(active);
}

void setText(const engine::Ref<ui::Text>& t, std::string text) {
  if (t) t->text = std::move(text);
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

// ---- lookups ----

void UIManger::missing(std::string_view what, std::string_view field) {
  log().warning("UIManger: missing " + std::string(what) + " (" + std::string(field) + ")");
}

engine::SceneObject* UIManger::objectNamed(std::string_view name, std::string_view field) {
  engine::SceneObject* o = runtime().find(name);
  if (!o) missing("scene object " + quoted(name), field);
  return o;
}

// objectNamed reports a missing object and this method a missing component, so a failed lookup
// gives one warning and null.
template <class T>
T* UIManger::componentOnNamed(std::string_view name, std::string_view type, std::string_view field) {
  engine::SceneObject* o = objectNamed(name, field);
  if (!o) return nullptr;
  T* c = o->getComponent<T>();
  if (!c) missing(std::string(type) + " on " + quoted(name), field);
  return c;
}

template <class T>
T* UIManger::firstOfType(std::string_view type, std::string_view field, bool includeInactive) {
  T* c = runtime().findObjectOfType<T>(includeInactive);
  if (!c) missing(std::string(type) + " in the scene", field);
  return c;
}

// ---- lifecycle ----

void UIManger::awake() {
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
  bool another = false;
  // The search includes inactive controllers, so one that is switched off still counts as the
  // other one.
  for (UIManger* c : runtime().findObjectsOfType<UIManger>(true)) another = another || c != this;
  // Done even by a controller about to remove itself: when a scene that holds a second one loads,
  // the shared state goes back to MainMenu for the controller that stays.
  changeGameState(GameState::MainMenu);
  if (another) {
    log().write("UIManger: a controller already runs; the one on '" + object().name() + "' removes itself");
    destroy();
    return;
  }
  // Only a root object can be kept across loads.
  engine::SceneObject* root = &object();
  while (root->parent()) root = root->parent();
  runtime().keepAcrossLoads(*root);
  timeLeft = roundFinishDelay;
}

void UIManger::onEnable() {
  m_stateSubscription = gameStateManager->onGameStateChange.add([this](GameState s) { GameStateWasUpdated(s); });
  m_sceneSubscription =
      runtime().sceneLoaded().add([this](const engine::Scene& s, engine::LoadMode m) { OnSceneLoaded(s, m); });
  // Subscribing brings only later changes, so the current state is copied and shown here.
  gameState = gameStateManager->gameState;
  UpdateUI();
}

void UIManger::onDisable() {
  m_stateSubscription.release();
  m_sceneSubscription.release();
}

void UIManger::GameStateWasUpdated(GameState state) {
  gameState = state;
  UpdateUI();
}

void UIManger::changeGameState(GameState state) { gameStateManager->UpdateGameState(state); }

// The number is not checked: a value outside 0 to 7 is stored and announced like the others, but
// matches no case in UpdateUI.
void UIManger::changeGameState(int state) { changeGameState(static_cast<GameState>(state)); }

void UIManger::toggleMenu() {
  if (gameMenu) gameMenu->setActive(!gameMenu->activeSelf());
}

// ---- the screens per state ----

void UIManger::turnOffAllUIElements() {
  // Screens start from this cleared set and switch on only what they need. An element added to a
  // screen must be listed here too, or it stays visible in later states.
  for (const Object* o : {&winMenu, &star_1, &star_2, &star_3, &gameMenu, &backgroundMask, &distanceSliderPanel,
                          &rotationSliderPanel, &ug_scanPlane, &ug_flickCar, &enableScaleAndRotationPanelButton,
                          &ResetARSessionButton, &LockAndStartButtonPanel, &placeCarCanvas, &flickCanvas})
    setActive(*o, false);
}

void UIManger::UpdateUI() {
  switch (gameState) {
    case GameState::ScanPlane:
      // No screen is set up here, because the load replaces the scene; OnSceneLoaded clears the
      // elements once it has found the new ones.
      runtime().loadScene(kGameScene, engine::LoadMode::Single);
      break;
    case GameState::PositionAndRotateLevel:
      log().write("State: PositionAndRotateLevel");
      turnOffAllUIElements();
      setActive(LockAndStartButtonPanel, true);
      setActive(ResetARSessionButton, true);
      break;
    case GameState::PutCarInPosition:
      log().write("State: PutCarInPosition");
      enterPutCarInPosition();
      break;
    case GameState::round:
      log().write("State: Round");
      turnOffAllUIElements();
      setActive(enableScaleAndRotationPanelButton, true);
      setActive(ResetARSessionButton, true);
      // Counted on entering the round, so tutorialCheck sees 0 only before the first flick after a
      // reset.
      numberOfPushes += 1;
      break;
    case GameState::wait:
      log().write("State: wait");
      enterWait();
      break;
    case GameState::GameWin:
      log().write("State: GameWin");
      turnOffAllUIElements();
      setActive(winMenu, true);
      runWinSteps();
      break;
    case GameState::MainMenu:
    case GameState::GameLose:
      break;
  }
}

void UIManger::tutorialCheck(const TutorialSlide* slide, const char* field) {
  // Slides belong to level 1 before its first push. The test comes first, so a missing slide is
  // reported only when it would have been shown.
  if (!makeAppearOnPlane || makeAppearOnPlane->currentLevelNumber != 1 || numberOfPushes != 0) return;
  if (!slide) {
    missing("tutorial slide", field);
    return;
  }
  if (auto* popup = firstOfType<TutorialPopupUI>("TutorialPopupUI", field, true)) popup->Show(*slide);
}

void UIManger::enterPutCarInPosition() {
  turnOffAllUIElements();
  tutorialCheck(placeCarTutorial, "placeCarTutorial");
  setActive(placeCarCanvas, true);
  setActive(enableScaleAndRotationPanelButton, true);
  setActive(ResetARSessionButton, true);
  player = runtime().findWithTag("Player");
  // The previous round's car goes here, so whoever needs its position must read it before this
  // state is entered, as endRound does.
  if (player) player->destroy();
  // The two car sources exclude each other: the detector serves the real car, the plane placer the
  // simulated one.
  if (isReal()) {
    if (virtualCarPlace) virtualCarPlace->setEnabled(false);
    setActive(objectDetector, true);
    return;
  }
  setActive(objectDetector, false);
  if (virtualCarPlace) virtualCarPlace->setEnabled(true);
  // The tag "Startposition" marks the zone where the simulated car appears, while the name
  // "StartPosition" is the parent under which endRound creates new zones. The spellings differ and
  // both matter.
  engine::SceneObject* zone = runtime().findWithTag("Startposition");
  if (!zone) missing("object tagged \"Startposition\"", "simulated car");
  startposition = objectNamed("StartPosition", "startposition");
  auto* placer = firstOfType<PlaceAndRotateObjectOnPlane>("PlaceAndRotateObjectOnPlane", "simulated car");
  if (zone && placer) placer->spawnARCarAtPosition(zone->transform().position());
}

void UIManger::takeCountdown() { uiCountDown = componentOnNamed<ui::Text>("Countdown", "Text", "uiCountDown"); }

void UIManger::takeWinCondition() {
  // Cleared first, so a failed lookup leaves no condition instead of an earlier level's.
  gameModeDestroy = nullptr;
  engine::SceneObject* level = runtime().findWithTag("Level");
  if (!level)
    missing("object tagged \"Level\"", "gameModeDestroy");
  else if (!(gameModeDestroy = level->getComponent<GameModeDestroy>()))
    missing("GameModeDestroy on the object tagged \"Level\"", "gameModeDestroy");
}

GameModeDestroy* UIManger::winCondition() {
  if (!gameModeDestroy) takeWinCondition();
  return gameModeDestroy.getOrNull();
}

void UIManger::enterWait() {
  turnOffAllUIElements();
  tutorialCheck(flickCarTutorial, "flickCarTutorial");
  setActive(flickCanvas, true);
  setActive(ug_flickCar, true);
  setActive(enableScaleAndRotationPanelButton, true);
  setActive(ResetARSessionButton, true);
  if (!isReal()) {
    setActive(distanceSliderPanel, true);
    setActive(rotationSliderPanel, true);
  }
  // Both are looked up anew before each round, because the level may have been replaced since the
  // last one.
  takeCountdown();
  takeWinCondition();
}

void UIManger::runWinSteps() {
  if (destructionScore) setText(yourScoreTxt, generalText(destructionScore->RuntimeValue));
  setText(numberOfPushesTxt, std::to_string(numberOfPushes));
  if (makeAppearOnPlane) {
    const int level = makeAppearOnPlane->currentLevelNumber;
    setText(currentLevelTxt, std::to_string(level));
    // Finishing level 3 passes 4 to the unlocking and to the selection buttons.
    if (unlockManager) unlockManager->makeNextLevelPlayable(level + 1);
    if (levelSelectionButtons) levelSelectionButtons->updateButtons(level + 1, level + 1);
    // After the last level "Next level" would do nothing: the panel leaves it out.
    setActive(nextLevelButton, makeAppearOnPlane->hasNextLevel());
    // The panel keeps the fraction, the report does not: a score of 87.9 is shown as "87.9" and
    // reported as 87.
    if (analytics && destructionScore) analytics->levelFinished(level, truncateToInt32(destructionScore->RuntimeValue));
  }
  GameModeDestroy* win = winCondition();
  // Without a win condition the texts and the unlocking above still stand; only the stars are left
  // out.
  if (!win) return;
  const int rating = win->returnStarRating();
  // The stars add up: a rating of 2 lights star_2 and star_1. UpdateUI has just switched all three
  // off, so none needs hiding here.
  if (rating >= 3) setActive(star_3, true);
  if (rating >= 2) setActive(star_2, true);
  if (rating >= 1) setActive(star_1, true);
}

// ---- the game scene's wiring ----

void UIManger::OnSceneLoaded(const engine::Scene& scene, engine::LoadMode) {
  // Loads of other scenes change nothing here; the references are next refilled when the game
  // scene loads again.
  if (scene.name != kGameScene) return;
  backgroundMask = objectNamed("BackgroundMask", "backgroundMask");
  distanceSliderPanel = objectNamed("DistanceSlider", "distanceSliderPanel");
  rotationSliderPanel = objectNamed("RoationSlider", "rotationSliderPanel");
  confirmPositionButton = objectNamed("BTN_ConfirmPosition_InGameUI", "confirmPositionButton");

  // The handlers hold the controller by reference: they must not outlive it.
  engine::Ref<UIManger> self(this);
  if (confirmPositionButton) {
    if (auto* confirm = confirmPositionButton->getComponent<ui::Button>()) {
      confirm->onClick.addListener([self] {
        if (self) self->changeGameState(GameState::PutCarInPosition);
      });
      // Subscribed after the state change, so the start zone is turned on once
      // enterPutCarInPosition has done its work.
      confirm->onClick.addListener([self] {
        if (!self) return;
        if (auto* zone = self->firstOfType<startPositionManager>("startPositionManager", "confirm position"))
          zone->turnOnStartingPosition();
      });
    } else {
      missing("Button on \"BTN_ConfirmPosition_InGameUI\"", "confirmPositionButton");
    }
  }

  LockAndStartButtonPanel = objectNamed("PNL_LockAndStartButtons_IngameUI", "LockAndStartButtonPanel");
  enableScaleAndRotationPanelButton = objectNamed("BTN_RepositionLevel_InGameUI", "enableScaleAndRotationPanelButton");
  ResetARSessionButton = objectNamed("BTN_ResetARSession_InGameUI", "ResetARSessionButton");

  gameMenuBtn = componentOnNamed<ui::Button>("BTN_GoToInGameMenu_InGameUI", "Button", "gameMenuBtn");
  if (gameMenuBtn)
    gameMenuBtn->onClick.addListener([self] {
      if (self) self->toggleMenu();
    });

  ug_scanPlane = objectNamed("UG_scanPlane", "ug_scanPlane");
  ug_flickCar = objectNamed("UG_flickCar", "ug_flickCar");
  placeCarCanvas = objectNamed("Txt_placeCar", "placeCarCanvas");
  flickCanvas = objectNamed("Txt_Flick", "flickCanvas");
  winMenu = objectNamed("WinPanel", "winMenu");
  star_1 = objectNamed("RatingStar_01", "star_1");
  star_2 = objectNamed("RatingStar_02", "star_2");
  star_3 = objectNamed("RatingStar_03", "star_3");
  nextLevelButton = objectNamed("BTN_NextLevel_WinPanel", "nextLevelButton");

  yourScoreTxt = componentOnNamed<ui::Text>("Text_Score", "Text", "yourScoreTxt");
  currentLevelTxt = componentOnNamed<ui::Text>("Text_LVLCount", "Text", "currentLevelTxt");
  numberOfPushesTxt = componentOnNamed<ui::Text>("Text_Pushes", "Text", "numberOfPushesTxt");
  gameMenu = objectNamed("InGameMenu", "gameMenu");

  destructionScore = &runtime().assets().load<FloatVariabelSO>(kDestructionScoreAsset);

  virtualCarPlace = componentOnNamed<PlaceAndRotateObjectOnPlane>("AR Session Origin", "PlaceAndRotateObjectOnPlane",
                                                                  "virtualCarPlace");
  // Neither car source is left on after a load; enterPutCarInPosition later picks one.
  if (virtualCarPlace) virtualCarPlace->setEnabled(false);

  objectDetector = objectNamed("ObjectDetector", "objectDetector");
  setActive(objectDetector, false);

  unlockManager = firstOfType<persistence::UnlockManager>("UnlockManager", "unlockManager");
  levelSelectionButtons = firstOfType<LevelSelectionButtons>("LevelSelectionButtons", "levelSelectionButtons");
  makeAppearOnPlane = firstOfType<MakeAppearOnPlane>("MakeAppearOnPlane", "makeAppearOnPlane");
  analytics = firstOfType<customAnalitycs>("customAnalitycs", "analytics");

  // Comes last because it works through the references filled above; called earlier, it would miss
  // the new scene's elements.
  turnOffAllUIElements();
}

// ---- the round-end watch ----

void UIManger::endCurrentRound() {
  // From 0, the next counted frame takes timeLeft below zero, and the flag lets update count that
  // frame even while the car still moves.
  if (timeLeft > 0) timeLeft = 0;
  isRoundEnding = true;
}

void UIManger::update() {
  if (gameState != GameState::round) return;
  // The search is repeated on each frame of the round until it succeeds; no time counts before
  // that.
  if (!stationaryStateRef) {
    stationaryStateRef = runtime().findObjectOfType<StationaryState>();
    if (!stationaryStateRef) return;
  }
  // The delay is not restored while the car moves: stopped time adds up over the round.
  if (!stationaryStateRef->IsCarStopped && !isRoundEnding) return;
  // With a delay of 2 s, a car that stops for 1.5 s, rolls on and stops again needs only a little
  // over 0.5 s more to end the round.
  timeLeft -= time().deltaTime();
  setText(uiCountDown, " ");
  if (!(timeLeft < 0)) {
    isRoundEnding = false;
    return;
  }
  endRound();
  isRoundEnding = false;
}

// A missing car or car component counts as outside the field, so endRound then leaves the start
// zone where it is.
bool UIManger::carIsInField() {
  if (!player) {
    missing("object tagged \"Player\"", "player");
    return false;
  }
  if (isReal()) {
    if (auto* car = player->getComponent<RealCar>()) return car->isInField;
    missing("RealCar on the object tagged \"Player\"", "player");
  } else {
    if (auto* car = player->getComponent<VirtualArCar>()) return car->isInField;
    missing("VirtualArCar on the object tagged \"Player\"", "player");
  }
  return false;
}

void UIManger::endRound() {
  // Restored before anything can fail: if no win condition is found, the stopped time must run
  // through the whole delay again before the next attempt, so the warning does not come every
  // frame.
  timeLeft = roundFinishDelay;
  // enterPutCarInPosition destroyed the car it found, so the one in play now has to be looked up
  // again.
  player = runtime().findWithTag("Player");
  if (!uiCountDown) takeCountdown();
  setText(uiCountDown, " ");
  startposition = runtime().find("StartPosition");
  GameModeDestroy* win = winCondition();
  if (!win) {
    log().warning("UIManger: the round cannot end without a win condition; it goes on");
    return;
  }
  // A count of 1 or more leads to another flick, 0 to the win; exactly one of the two state
  // changes below is made.
  const int left = win->CountTargetList();
  if (left >= 1) {
    // A car that ended inside the field takes the start zone along to its position; otherwise the
    // next flick starts from the old zone.
    if (carIsInField()) {
      if (!startposition)
        missing("scene object \"StartPosition\"", "startposition");
      else if (!startZone)
        missing("start-zone template", "startZone");
      else {
        // The list is taken before the new zone is created under the same parent, so the new one
        // is not hidden with the rest. Old zones are only deactivated and remain as children.
        const std::vector<engine::SceneObject*> zones = startposition->children();
        for (engine::SceneObject* z : zones) z->setActive(false);
        startPosition = &runtime().instantiate(*startZone.value, player->transform().position(),
                                               engine::Quat::identity(), startposition.getOrNull());
        if (auto* zone = startPosition->getComponent<startPositionManager>())
          zone->turnOnStartingPosition();
        else
          missing("startPositionManager on the new start zone", "startPosition");
      }
    }
    // Must come after the zone is placed: the event runs enterPutCarInPosition at once, and that
    // destroys the car whose position was read above.
    changeGameState(GameState::PutCarInPosition);
  }
  if (left <= 0) changeGameState(GameState::GameWin);
}

}  // namespace wreckroom
