/*
 * Follows contacts with objects tagged Startposition: entering arms a timer, staying counts it
 * down, leaving clears it. The steps share timeRemaining and timerIsRunning and also ask the store
 * for the game state. RunLoading makes the change to wait, and the exit handler the one to round.
 */
#include "gameplay/StartingAnimation.h"

#include "gameplay/Spawn.h"
#include "platform/engine/Runtime.h"
#include "platform/media/AudioSource.h"
#include "platform/media/ParticleSystem.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

namespace {
bool isStartZone(const engine::Component& other) { return other.object().compareTag("Startposition"); }
}  // namespace

void StartingAnimation::awake() {
  for (media::ParticleSystem* p : object().getComponentsInChildren<media::ParticleSystem>())
    particlesSystems.emplace_back(p);
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
  engine::SceneObject* label = runtime().findWithTag("CountDownCarDetected");
  loadingText = label ? label->getComponent<ui::Text>() : nullptr;
  if (!loadingText) warning("no text on an object tagged \"CountDownCarDetected\"");
  if (!blitzParticle) warning("no blitzParticle template");
  if (!blueCircleParticle) warning("no blueCircleParticle template");
  if (!audioSource) warning("no audioSource");
}

void StartingAnimation::onTriggerEnter(engine::Component& other) {
  if (isStartZone(other)) StartLoading(other.object());
}

void StartingAnimation::onTriggerStay(engine::Component& other) {
  if (isStartZone(other)) RunLoading();
}

void StartingAnimation::onTriggerExit(engine::Component& other) {
  if (!isStartZone(other)) return;
  // Runs in any state, so leaving early cancels the countdown without starting the round.
  StopLoading();
  if (state() == GameState::wait) gameStateManager->UpdateGameState(GameState::round);
}

void StartingAnimation::StartLoading(const engine::SceneObject& startZone) {
  timerIsRunning = true;
  timeRemaining = timerDuration;
  // The timer is armed before this test, so a car that entered earlier still counts down once
  // placing begins, though without flash, ring and sound.
  if (state() != GameState::PutCarInPosition) return;
  blitzParticleInstanz = spawnAt(runtime(), blitzParticle, transform().position());
  blueCircleParticleInstanz = spawnAt(runtime(), blueCircleParticle, startZone.transform().position());
  if (audioSource) audioSource->Play();
}

void StartingAnimation::RunLoading() {
  if (!timerIsRunning || state() != GameState::PutCarInPosition) return;
  // With steps of 0.02 s the second takes about 50 reports; the next one finds no time left and
  // goes on to the state change.
  if (timeRemaining > 0) {
    timeRemaining -= time().deltaTime();  // the physics step, inside a trigger report
    blankLoadingText();
    return;
  }
  gameStateManager->UpdateGameState(GameState::wait);
  // Must come before the loop below, because StopLoading also stops these particle systems.
  StopLoading();
  for (const auto& p : particlesSystems)
    if (p) p->Play();
}

void StartingAnimation::StopLoading() {
  timerIsRunning = false;
  timeRemaining = 0;
  blankLoadingText();
  if (blitzParticleInstanz) {
    blitzParticleInstanz->destroy();
    if (blueCircleParticleInstanz) blueCircleParticleInstanz->destroy();
  }
  for (const auto& p : particlesSystems)
    if (p) p->Stop();
}

void StartingAnimation::blankLoadingText() {
  if (loadingText) loadingText->text.clear();
}

}  // namespace wreckroom
