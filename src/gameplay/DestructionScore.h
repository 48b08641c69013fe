#pragma once
// The destruction score of a level: five times a second during a round it sums how much of each
// breakable cluster (tag "ConnectedCluster") is broken, in percentage points, positive for
// clusters of kind Destroy and negative for kind Avoid, and writes it into the shared score. Its
// own round timer of 7 s, restarted whenever the score changes, ends a quiet round: a win when
// every Destroy cluster is down or no try is left, else back to placing the level.
//
// `DestructionSlider` shows the shared score on a slider and a text, five times a second.
#include <vector>

#include "core/FloatVariabelSO.h"
#include "core/GameState.h"
#include "core/SoGameStateManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SceneRefs.h"

namespace ui {
class Slider;
class Text;
}  // namespace ui

namespace wreckroom {

class Level;

class DestructionScore : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> ConnectedClusters;  // looked up at every refresh
  engine::TemplateRef startZone;                   // made at the car when the timer runs out with tries left
  engine::Ref<engine::SceneObject> startposition;  // the start-zone container
  SoGameStateManager* gameStateManager = nullptr;
  engine::Ref<engine::SceneObject> player;
  engine::Ref<ui::Text> uiCountDown;  // the text on "Countdown", found at creation
  float lastDestructionValue = 0;
  GameState gameState = GameState::MainMenu;  // copy of the store's state
  float lastCallTime = 0;
  FloatVariabelSO* destructionScore = nullptr;  // scene data
  float timeLeft = 7;                           // seconds left of the round timer
  engine::Ref<Level> level;

  // True when there are clusters and the Destroy clusters' integrities add up to 0 or less (also
  // when none is of kind Destroy).
  bool checkIfAllDestroyed();

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  void updateDestructionScore();
  void timerRanOut();
  // The cluster's integrity and whether its parent's kind is Destroy; false for a cluster that
  // lacks its connectivity or its parent's kind (warned about once).
  bool readCluster(engine::SceneObject& cluster, float& integrity, bool& destroyKind);
  bool inFieldAtExpiry();

  engine::ScopedSubscription m_subscription;
  std::vector<const engine::SceneObject*> m_warnedClusters;
};

class DestructionSlider : public engine::Component {
 public:
  FloatVariabelSO* destructionScore = nullptr;  // scene data
  engine::Ref<ui::Text> scoreText;              // scene data
  engine::Ref<ui::Slider> slider;               // on its own object, found on the first frame
  float lastCallTime = 0;

 protected:
  void start() override;
  void update() override;
};

}  // namespace wreckroom
