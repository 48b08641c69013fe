/*
 * Scores the breakage of clusters during a round and decides what follows once the score has
 * stayed still long enough. In update, each refresh collects the clusters anew and writes their
 * sum to the shared asset, and a changed sum restarts the countdown. When the countdown drops
 * below zero, timerRanOut chooses the next game state. The slider component knows nothing of the
 * scorer: it polls the same kind of asset at the same interval.
 */
#include "gameplay/DestructionScore.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/NumberText.h"
#include "gameplay/Car.h"
#include "gameplay/InteractionType.h"
#include "gameplay/Level.h"
#include "gameplay/Spawn.h"
#include "platform/destruction/Connectivity.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

namespace {

constexpr float kRefreshInterval = 0.2f;  // seconds of game time between two sums
constexpr float kRoundTimer = 7;          // seconds

void setText(const engine::Ref<ui::Text>& t, std::string text) {
  if (t) t->text = std::move(text);
}

// Whole seconds, halves away from zero.
std::string wholeSeconds(float seconds) { return std::to_string(std::lround(seconds)); }

}  // namespace

void DestructionScore::awake() {
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
  engine::SceneObject* countdown = runtime().find("Countdown");
  uiCountDown = countdown ? countdown->getComponent<ui::Text>() : nullptr;
  if (!uiCountDown) warning("no text on a scene object \"Countdown\"");
  if (!destructionScore) warning("no destructionScore asset");
  if (!startZone) warning("no startZone template");
}

// The direct copy covers the state already in force, and the handler keeps it current from then
// on. The store must have been loaded in awake.
void DestructionScore::onEnable() {
  gameState = gameStateManager->gameState;
  m_subscription = gameStateManager->onGameStateChange.add([this](GameState s) { gameState = s; });
}

void DestructionScore::onDisable() { m_subscription.release(); }

void DestructionScore::update() {
  if (gameState != GameState::round) return;
  // The clusters are collected again at each refresh, so new ones join the sum and removed ones
  // drop out.
  if (time().time() - lastCallTime >= kRefreshInterval) {
    ConnectedClusters.clear();
    for (engine::SceneObject* cluster : runtime().findAllWithTag("ConnectedCluster"))
      ConnectedClusters.emplace_back(cluster);
    updateDestructionScore();
    lastCallTime = time().time();
  }
  // The countdown runs on each frame of a round, not just at a refresh, and stands still outside
  // rounds because of the early return above. With 6.4 s left the text shows 6, with 6.5 s it
  // shows 7.
  timeLeft -= time().deltaTime();
  setText(uiCountDown, wholeSeconds(timeLeft));
  if (timeLeft < 0) timerRanOut();
}

// The two output values are written only when the result is true, so callers skip the cluster on
// false.
bool DestructionScore::readCluster(engine::SceneObject& cluster, float& integrity, bool& destroyKind) {
  const auto* structure = cluster.getComponent<destruction::Connectivity>();
  const InteractionType* kind = cluster.parent() ? cluster.parent()->getComponent<InteractionType>() : nullptr;
  if (structure && kind) {
    integrity = structure->integrity();
    destroyKind = kind->type == InteractionType::InteractionTypes::Destroy;
    return true;
  }
  // The stored pointers serve only to recognise a cluster by its address. Without them the warning
  // would come back at every refresh.
  if (std::find(m_warnedClusters.begin(), m_warnedClusters.end(), &cluster) == m_warnedClusters.end()) {
    m_warnedClusters.push_back(&cluster);
    warning("cluster '" + cluster.name() +
            "' is left out: " + (structure ? "its parent carries no interaction kind" : "it has no Connectivity"));
  }
  return false;
}

// A Destroy cluster at integrity 40 adds 60 and an Avoid cluster at 90 takes away 10, which gives
// 50. The sum is built from zero each time and replaces the shared value.
void DestructionScore::updateDestructionScore() {
  float value = 0;
  for (const auto& cluster : ConnectedClusters) {
    float integrity = 0;
    bool destroyKind = false;
    if (!cluster || !readCluster(*cluster, integrity, destroyKind)) continue;
    value += destroyKind ? 100 - integrity : -(100 - integrity);
  }
  if (destructionScore) destructionScore->RuntimeValue = value;
  // Any difference restarts the timer, whether the score rose or fell. The last value starts at 0,
  // so a level with nothing broken does not restart it.
  if (value != lastDestructionValue) timeLeft = kRoundTimer;
  lastDestructionValue = value;
}

// Works on the list of the last refresh but reads the integrities afresh. Destroy clusters at 0
// and 0 beside an Avoid cluster at 80 give true; one Destroy cluster at 5 gives false. Without a
// readable cluster the result is false, so an empty level is not won this way.
bool DestructionScore::checkIfAllDestroyed() {
  bool any = false;
  float standing = 0;
  for (const auto& cluster : ConnectedClusters) {
    float integrity = 0;
    bool destroyKind = false;
    if (!cluster || !readCluster(*cluster, integrity, destroyKind)) continue;
    any = true;
    if (destroyKind) standing += integrity;
  }
  return any && standing <= 0;
}

// Relies on timerRanOut having just looked up the player. A missing car or flag counts as outside
// the field.
bool DestructionScore::inFieldAtExpiry() {
  if (!player) {
    warning("no object tagged \"Player\" when the round timer ran out");
    return false;
  }
  const bool* flag = inFieldFlag(*player, gameStateManager->isReal);
  if (!flag) warning("the car '" + player->name() + "' carries no in-field flag");
  return flag && *flag;
}

void DestructionScore::timerRanOut() {
  // Reset before anything else, because some paths below return without changing the state.
  // Otherwise the timer would still be below zero and run out again on the next frame.
  timeLeft = kRoundTimer;
  engine::SceneObject* levelObject = runtime().findWithTag("Level");
  level = levelObject ? levelObject->getComponent<Level>() : nullptr;
  player = runtime().findWithTag("Player");
  startposition = runtime().find("StartPosition");
  setText(uiCountDown, " ");
  if (checkIfAllDestroyed()) {
    gameStateManager->UpdateGameState(GameState::GameWin);
    return;
  }
  if (!level) {
    warning("no Level on an object tagged \"Level\" to count the tries; the round goes on");
    return;
  }
  const std::int32_t tries = level->currentTrys;
  if (tries == 0) {
    gameStateManager->UpdateGameState(GameState::GameWin);
    return;
  }
  // A negative count changes no state: the round goes on with the timer just reset.
  if (tries < 0) return;
  if (inFieldAtExpiry()) {
    if (startposition)
      replaceStartZones(runtime(), *startposition, startZone, player->transform().position());
    else
      warning("no scene object \"StartPosition\" for the new start zone");
  }
  // The state changes last, so the start zone has already been replaced when listeners hear of it.
  gameStateManager->UpdateGameState(GameState::PositionAndRotateLevel);
}

void DestructionSlider::start() {
  slider = object().getComponent<ui::Slider>();
  if (!slider) warning("no Slider on its object");
  if (!destructionScore) warning("no destructionScore asset");
  if (!scoreText) warning("no scoreText");
}

// Without the asset nothing is shown. Slider and text are each optional, so one works without the
// other.
void DestructionSlider::update() {
  if (time().time() - lastCallTime < kRefreshInterval || !destructionScore) return;
  const float value = destructionScore->RuntimeValue;
  if (slider) slider->setValue(value);
  setText(scoreText, generalText(value));
  lastCallTime = time().time();
}

}  // namespace wreckroom
