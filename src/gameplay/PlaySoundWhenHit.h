#pragma once
// Plays a sound when an obstacle's collider (tag "Obstacle") meets its trigger volume during a
// round.
#include "core/SoGameStateManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace media {
class AudioSource;
}

namespace wreckroom {

class PlaySoundWhenHit : public engine::Component {
 public:
  engine::Ref<media::AudioSource> audioSource;  // scene data
  SoGameStateManager* gameStateManager = nullptr;

 protected:
  void awake() override;
  void onTriggerEnter(engine::Component& other) override;
};

}  // namespace wreckroom
