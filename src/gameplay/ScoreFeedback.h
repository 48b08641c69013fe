#pragma once
// Presentation of hits and wins; none of these changes the score or the state.
//  - TriggerScoreAnimation: a score effect at the car, the first time it touches it in a round.
//  - PlayPointsAnimation: after a pause a star pops up above it, then a star trail flies to the
//    score display. Its pauses run in real time, so pausing the game does not hold them up.
//  - Script_AnimationEventManager: confetti and the winning sounds, for the win animation.
//  - TriggerEndAnimation: tells the start zone's animation to play its ending.
//  - Healthbar: keeps its object facing the main camera.
#include "core/SoGameStateManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SceneRefs.h"

namespace media {
class Animator;
class AudioSource;
class ParticleSystem;
}  // namespace media

namespace wreckroom {

class TriggerScoreAnimation : public engine::Component {
 public:
  engine::TemplateRef scoreAnimation;  // scene data
  engine::Ref<engine::SceneObject> scoreAnimationInstanz;
  SoGameStateManager* gameStateManager = nullptr;
  bool hasBeenActivated = false;  // the effect is made once only

 protected:
  void awake() override;
  void onTriggerEnter(engine::Component& other) override;
};

class PlayPointsAnimation : public engine::Component {
 public:
  engine::TemplateRef starAnimation;  // scene data
  engine::Ref<engine::SceneObject> starAnimationInstanz;
  engine::Vec3 pointsPosition;               // where the star and the trail start
  engine::Vec3 scorePosition;                // where the trail flies to
  engine::Ref<engine::SceneObject> scoreUI;  // the first object tagged "UI", found on the first frame
  engine::TemplateRef starTrailAnimation;    // scene data
  engine::Ref<engine::SceneObject> starTrailAnimationInstanz;
  bool startAnimation = false;  // the trail exists and moves

 protected:
  void start() override;
  void update() override;

 private:
  engine::Routine waiter();
};

class Script_AnimationEventManager : public engine::Component {
 public:
  engine::Ref<media::ParticleSystem> confettiParticles;  // scene data
  engine::Ref<media::AudioSource> winningSoundTrompets;
  engine::Ref<media::AudioSource> winningSoundBang;
  engine::Ref<media::AudioSource> winningSoundLuckWheel;

  // Called by events of the win animation.
  void playParticleAnimation();
  void playWinningSounds();
};

class TriggerEndAnimation : public engine::Component {
 public:
  // The start zone's animation, with its bool "StartPositionDestroy"; scene data.
  engine::Ref<media::Animator> startPositionAnimator;

  // Sets "StartPositionDestroy": what anything moving into its trigger volume does; also for
  // controls and animations.
  void OnTriggerEnter();

 protected:
  void start() override;
  void onTriggerEnter(engine::Component& other) override;
};

class Healthbar : public engine::Component {
 protected:
  void update() override;

 private:
  bool m_warnedNoCamera = false;
};

}  // namespace wreckroom
