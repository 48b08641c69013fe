/*
 * Tells the engine's type registry which gameplay components exist, under which names, and which
 * of their members can be reached by name. registerGameplayComponents hands over one callback;
 * inside it each chained call adds a field or method to the component just named. Two templates
 * share the common fields: obstacle builds on interaction, which builds on a plain component
 * entry. The strings are the keys, so they are independent of the C++ member names beside them.
 */
#include "gameplay/Registration.h"

#include "gameplay/Boundary.h"
#include "gameplay/DestructionScore.h"
#include "gameplay/Explosive.h"
#include "gameplay/Fracture.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/Level.h"
#include "gameplay/Obstacle.h"
#include "gameplay/PlaySoundWhenHit.h"
#include "gameplay/RagdollStarter.h"
#include "gameplay/ScoreFeedback.h"
#include "gameplay/StartPosition.h"
#include "gameplay/StartingAnimation.h"
#include "gameplay/Target.h"
#include "platform/engine/Types.h"
#include "platform/media/Media.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

namespace {

// The kind and the score every interacting object has in data. A component entry's "type" is its
// registered type, so the kind is "interactionType" there.
template <class T>
engine::TypeRegistry::Builder<T> interaction(engine::TypeRegistry& t, const char* name) {
  // For a derived class such as Target, &T::type names the member it inherits, so the base's
  // fields are entered anew under each type. The builder is returned so that the caller can chain
  // more fields.
  return t.component<T>(name).field("interactionType", &T::type).field("score", &T::score);
}

// Adds brickParticles to the two common fields; a T without all three members does not compile.
template <class T>
engine::TypeRegistry::Builder<T> obstacle(engine::TypeRegistry& t, const char* name) {
  return interaction<T>(t, name).field("brickParticles", &T::brickParticles);
}

}  // namespace

// The callback captures nothing, so it stays valid whether the registry runs it at once or later.
void registerGameplayComponents() {
  engine::types().registerModule("gameplay", [](engine::TypeRegistry& t) {
    // The names for the two values an interactionType can hold. A new enumerator needs its own
    // pair here before it has a name.
    t.enumeration<InteractionType::InteractionTypes>(
        {{"Destroy", InteractionType::InteractionTypes::Destroy}, {"Avoid", InteractionType::InteractionTypes::Avoid}});
    interaction<InteractionType>(t, "InteractionType");
    // What a hit fills in at run time, such as scoreText, boneParticlesInstanz and
    // hasBeenActivated, is left out, and so is the onDestroy event.
    interaction<Target>(t, "Target")
        .field("sounds", &Target::sounds)
        .field("impactSounds", &Target::impactSounds)
        .field("bloodSounds", &Target::bloodSounds)
        .field("audioSource", &Target::audioSource)
        .field("audioSourceImpact", &Target::audioSourceImpact)
        .field("audioSourceBlood", &Target::audioSourceBlood)
        .field("boneParticles", &Target::boneParticles)
        .field("targetTransform", &Target::targetTransform)
        .field("destroyParticles", &Target::destroyParticles)
        .field("animator", &Target::animator)
        .field("skelett", &Target::skelett);
    t.component<GameModeDestroy>("GameModeDestroy")
        .field("TargetList", &GameModeDestroy::TargetList)
        .method("findAllTargets", &GameModeDestroy::findAllTargets)
        .method("reduceNumberOfObstacleForScoreCalculation",
                &GameModeDestroy::reduceNumberOfObstacleForScoreCalculation);

    // timerDuration is not entered: it is a const member fixed at one second, so data cannot
    // change the countdown's length.
    t.component<StartingAnimation>("StartingAnimation")
        .field("blitzParticle", &StartingAnimation::blitzParticle)
        .field("blueCircleParticle", &StartingAnimation::blueCircleParticle)
        .field("audioSource", &StartingAnimation::audioSource);
    t.component<Boundary>("Boundary").field("spawnZone", &Boundary::spawnZone);
    // Nothing to set: awake loads the state store, and the rest comes from trigger contacts.
    t.component<StartPosition>("StartPosition");

    // Both kinds take interactionType, score and brickParticles from the helper and add no fields
    // of their own.
    obstacle<Obstacle>(t, "Obstacle");
    obstacle<ObstacleNotHouse>(t, "ObstacleNotHouse");
    t.component<StartFracture>("StartFracture");
    t.component<SturdyFracture>("SturdyFracture")
        .field("hitsToBreak", &SturdyFracture::hitsToBreak)
        .field("damagedLook", &SturdyFracture::damagedLook);
    // gameStateManager is public too, but awake fills it from its asset, so it is no data field.
    t.component<PlaySoundWhenHit>("PlaySoundWhenHit").field("audioSource", &PlaySoundWhenHit::audioSource);
    t.component<prop_explosive>("prop_explosive")
        .field("explodesAfterTime", &prop_explosive::explodesAfterTime)
        .field("timeBeforeExplosion", &prop_explosive::timeBeforeExplosion)
        .field("explosionParticles", &prop_explosive::explosionParticles)
        .field("chainReach", &prop_explosive::chainReach);
    t.component<explosionEffect>("explosionEffect")
        .field("lengthOfExplosionEffect", &explosionEffect::lengthOfExplosionEffect);
    t.component<RagdollStarter>("RagdollStarter")
        .field("animator", &RagdollStarter::animator)
        .field("skelett", &RagdollStarter::skelett);

    t.component<DestructionScore>("DestructionScore")
        .field("startZone", &DestructionScore::startZone)
        .field("destructionScore", &DestructionScore::destructionScore);
    t.component<DestructionSlider>("DestructionSlider")
        .field("destructionScore", &DestructionSlider::destructionScore)
        .field("scoreText", &DestructionSlider::scoreText);
    t.component<Level>("Level")
        .field("maxTrys", &Level::maxTrys)
        .method("addTry", &Level::addTry)
        .method("subTry", &Level::subTry);

    // The template is the only setting; the effect made from it and the once-only flag are
    // run-time state.
    t.component<TriggerScoreAnimation>("TriggerScoreAnimation")
        .field("scoreAnimation", &TriggerScoreAnimation::scoreAnimation);
    t.component<PlayPointsAnimation>("PlayPointsAnimation")
        .field("starAnimation", &PlayPointsAnimation::starAnimation)
        .field("starTrailAnimation", &PlayPointsAnimation::starTrailAnimation);
    // Events of the win animation call these two methods, which is why they are entered beside the
    // fields.
    t.component<Script_AnimationEventManager>("Script_AnimationEventManager")
        .field("confettiParticles", &Script_AnimationEventManager::confettiParticles)
        .field("winningSoundTrompets", &Script_AnimationEventManager::winningSoundTrompets)
        .field("winningSoundBang", &Script_AnimationEventManager::winningSoundBang)
        .field("winningSoundLuckWheel", &Script_AnimationEventManager::winningSoundLuckWheel)
        .method("playParticleAnimation", &Script_AnimationEventManager::playParticleAnimation)
        .method("playWinningSounds", &Script_AnimationEventManager::playWinningSounds);
    // Case matters: this is the public OnTriggerEnter without arguments, not the protected
    // onTriggerEnter(other), which cannot be named from here.
    t.component<TriggerEndAnimation>("TriggerEndAnimation")
        .field("startPositionAnimator", &TriggerEndAnimation::startPositionAnimator)
        .method("OnTriggerEnter", &TriggerEndAnimation::OnTriggerEnter);
    // The only state is a private warning flag, so there are no fields.
    t.component<Healthbar>("Healthbar");
  });
}

}  // namespace wreckroom
