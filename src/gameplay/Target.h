#pragma once
// A zombie: a target of the level. When the car touches it during a round it falls: the walk and
// the animation stop, its ragdoll takes over, bone effects burst out, three sounds play, its score
// is added, the win condition is told at once, and 5 s later the zombie is gone.
#include <vector>

#include "gameplay/InteractionType.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SceneRefs.h"

namespace media {
class Animator;
class AudioClip;
class AudioSource;
}  // namespace media

namespace ui {
class Text;
}

namespace wreckroom {

class Target : public InteractionType {
 public:
  engine::Ref<ui::Text> scoreText;  // the text on "ScoreText", looked up at the hit
  // Clips for the three sources; a hit draws one of the first 15, 7 and 2. Scene data.
  std::vector<media::AudioClip*> sounds;
  std::vector<media::AudioClip*> impactSounds;
  std::vector<media::AudioClip*> bloodSounds;
  engine::Ref<media::AudioSource> audioSource;
  engine::Ref<media::AudioSource> audioSourceImpact;
  engine::Ref<media::AudioSource> audioSourceBlood;
  engine::TemplateRef boneParticles;                      // the bone effect made at the hit
  engine::Ref<engine::SceneObject> boneParticlesInstanz;  // the bone effect, later the removal effect
  engine::Ref<engine::SceneObject> targetTransform;       // where the bone effect is made
  engine::TemplateRef destroyParticles;                   // the effect made when the zombie goes
  engine::Ref<media::Animator> animator;
  engine::Ref<engine::SceneObject> skelett;  // the ragdoll, inactive until the hit
  bool hasBeenActivated = false;             // the zombie falls once only
  // Raised with this zombie at its hit.
  engine::Event<Target&> onDestroy;

 protected:
  void awake() override;
  void onTriggerStay(engine::Component& other) override;

 private:
  void hit();
  void playHitSounds();
  engine::Routine destroyZombie();
};

}  // namespace wreckroom
