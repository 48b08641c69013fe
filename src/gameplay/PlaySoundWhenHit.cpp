/*
 * The state asset is loaded in awake and read at each contact, so contacts outside a round stay
 * silent; a missing audioSource costs a warning, then silence.
 */
#include "gameplay/PlaySoundWhenHit.h"

#include "platform/engine/Runtime.h"
#include "platform/media/AudioSource.h"

namespace wreckroom {

void PlaySoundWhenHit::awake() {
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
  if (!audioSource) warning("no audioSource");
}

void PlaySoundWhenHit::onTriggerEnter(engine::Component& other) {
  if (other.object().compareTag("Obstacle") && gameStateManager->gameState == GameState::round && audioSource)
    audioSource->Play();
}

}  // namespace wreckroom
