#pragma once
// On the car object: the start countdown. The car resting on a start zone for one second of
// physics time while the car is being placed moves the game to `wait`; the car then leaving the
// zone (the flick) starts the round. The countdown's start shows a flash at the car, a ring at
// the zone and plays a sound; the wait plays the car's own particle effects.
#include <vector>

#include "core/SoGameStateManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SceneRefs.h"

namespace media {
class AudioSource;
class ParticleSystem;
}  // namespace media

namespace ui {
class Text;
}

namespace wreckroom {

class StartingAnimation : public engine::Component {
 public:
  // Every particle system on the car and below it, in hierarchy order, taken at creation.
  std::vector<engine::Ref<media::ParticleSystem>> particlesSystems;
  const float timerDuration = 1.0f;  // seconds of physics time on the zone
  float timeRemaining = 0;
  bool timerIsRunning = false;
  engine::TemplateRef blitzParticle;       // the flash, made at the car; scene data
  engine::TemplateRef blueCircleParticle;  // the ring, made at the start zone; scene data
  engine::Ref<engine::SceneObject> blitzParticleInstanz;
  engine::Ref<engine::SceneObject> blueCircleParticleInstanz;
  SoGameStateManager* gameStateManager = nullptr;
  // The text on the object tagged "CountDownCarDetected"; only blanked here.
  engine::Ref<ui::Text> loadingText;
  engine::Ref<media::AudioSource> audioSource;  // played when the countdown starts; scene data

 protected:
  void awake() override;
  void onTriggerEnter(engine::Component& other) override;
  void onTriggerStay(engine::Component& other) override;
  void onTriggerExit(engine::Component& other) override;

 private:
  void StartLoading(const engine::SceneObject& startZone);
  void RunLoading();
  void StopLoading();
  void blankLoadingText();
  GameState state() const { return gameStateManager->gameState; }
};

}  // namespace wreckroom
