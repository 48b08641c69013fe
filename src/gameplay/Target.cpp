/*
 * Runs a zombie's fall from contact to removal. onTriggerStay tests the conditions and calls hit,
 * which does the immediate work and starts destroyZombie, a routine that waits and then cleans up.
 * hasBeenActivated lets this happen once. awake only warns about missing parts; the later steps
 * check their references again, so an incomplete zombie still scores and disappears.
 */
#include "gameplay/Target.h"

#include <cstddef>
#include <string>

#include "gameplay/Spawn.h"
#include "platform/destruction/Ragdoll.h"
#include "platform/engine/Runtime.h"
#include "platform/media/Animator.h"
#include "platform/media/AudioSource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Ui.h"
#include "scenery/WayPoint.h"

namespace wreckroom {

namespace {

// The hit draws a clip from the first this many of each list.
constexpr int kHitSoundChoices = 15;
constexpr int kImpactSoundChoices = 7;
constexpr int kBloodSoundChoices = 2;
constexpr float kRemovalDelay = 5;  // seconds of game time from the hit

// A physical body of the ragdoll, now or once it falls.
bool hasBody(const engine::SceneObject& skeleton) {
  return skeleton.getComponentInChildren<physics::Rigidbody>(true) ||
         skeleton.getComponentInChildren<destruction::RagdollBone>(true);
}

void play(media::AudioSource* source, const std::vector<media::AudioClip*>& clips, int choice) {
  // A draw past the end of a short list plays nothing: with 10 clips, choice 12 is silent.
  if (!source || choice >= static_cast<int>(clips.size())) return;
  source->clip = clips[static_cast<std::size_t>(choice)];
  source->Play();
}

}  // namespace

void Target::awake() {
  // An override replaces the base's version, so the base set-up has to be called here.
  InteractionType::awake();
  const auto needClips = [this](const std::vector<media::AudioClip*>& list, int count, const char* field) {
    if (static_cast<int>(list.size()) < count)
      warning(std::string(field) + " holds " + std::to_string(list.size()) + " clips, fewer than the " +
              std::to_string(count) + " a hit chooses from");
  };
  needClips(sounds, kHitSoundChoices, "sounds");
  needClips(impactSounds, kImpactSoundChoices, "impactSounds");
  needClips(bloodSounds, kBloodSoundChoices, "bloodSounds");
  if (!object().getComponent<WayPoint>()) warning("no WayPoint on its object");
  if (!skelett)
    warning("no skelett (its ragdoll)");
  else if (!hasBody(*skelett))
    warning("no physical body in its skelett '" + skelett->name() + "'");
  if (!animator) warning("no animator");
  if (!audioSource || !audioSourceImpact || !audioSourceBlood) warning("a sound source is missing");
  if (!boneParticles) warning("no boneParticles template");
  if (!targetTransform) warning("no targetTransform");
  if (!destroyParticles) warning("no destroyParticles template");
}

void Target::onTriggerStay(engine::Component& other) {
  // Tested on stay rather than on enter, so a car already touching the zombie when the round
  // begins still fells it at the next report.
  if (hasBeenActivated || !inRound() || !other.object().compareTag("Player") || type != InteractionTypes::Destroy)
    return;
  hit();
}

void Target::hit() {
  // Set first, since contact reports keep coming while the car touches the zombie.
  hasBeenActivated = true;
  if (auto* walker = object().getComponent<WayPoint>()) walker->hasBeenHit = true;
  if (animator) animator->setEnabled(false);
  if (skelett) skelett->setActive(true);
  if (targetTransform)
    boneParticlesInstanz = spawnAt(runtime(), boneParticles, targetTransform->transform().position());
  // The score is added before onDestroy is raised, so its listeners find this hit already counted.
  scoreText = addToScore(score);
  playHitSounds();
  onDestroy.raise(*this);
  startRoutine(destroyZombie());
}

void Target::playHitSounds() {
  engine::Random& random = runtime().random();
  // All three numbers are drawn up front, even for a missing source or clip, so each hit takes the
  // same number of draws from the runtime's generator.
  const int a = random.range(0, kHitSoundChoices);
  const int b = random.range(0, kImpactSoundChoices);
  const int c = random.range(0, kBloodSoundChoices);
  play(audioSource.getOrNull(), sounds, a);
  play(audioSourceImpact.getOrNull(), impactSounds, b);
  play(audioSourceBlood.getOrNull(), bloodSounds, c);
}

engine::Routine Target::destroyZombie() {
  co_await engine::waitSeconds(kRemovalDelay);
  if (boneParticlesInstanz) boneParticlesInstanz->destroy();
  // Where the ragdoll lies now.
  const physics::Rigidbody* body = skelett ? skelett->getComponentInChildren<physics::Rigidbody>(true) : nullptr;
  // Falls back to the zombie's own position when there is no ragdoll or no body in it.
  const engine::Vec3 at = body ? body->transform().position() : transform().position();
  // Made without a parent, so the effect is not part of the zombie destroyed next.
  boneParticlesInstanz = spawnAt(runtime(), destroyParticles, at);
  object().destroy();
}

}  // namespace wreckroom
