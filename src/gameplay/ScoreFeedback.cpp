/*
 * Turns trigger contacts, animation events and frames into effects, sounds and animator changes.
 * TriggerScoreAnimation alone asks for the game state. PlayPointsAnimation runs a timed routine
 * that hands over to its per-frame update through startAnimation. A missing reference costs a
 * warning or silence, and the remaining steps go on.
 */
#include "gameplay/ScoreFeedback.h"

#include "gameplay/Contact.h"
#include "gameplay/Spawn.h"
#include "platform/engine/Runtime.h"
#include "platform/media/Animator.h"
#include "platform/media/AudioSource.h"
#include "platform/media/ParticleSystem.h"
#include "platform/render/Camera.h"

namespace wreckroom {

namespace {
constexpr float kStarDelay = 4;      // real seconds before the star
constexpr float kTrailDelay = 0.5f;  // real seconds from the star to the trail
constexpr float kStarRise = 15 + 5;  // world units above the effect
constexpr float kTrailRise = 5;      // further up for the trail
constexpr float kTrailSpeed = 30;    // world units per second
constexpr const char* kEndParameter = "StartPositionDestroy";

void play(const engine::Ref<media::AudioSource>& source) {
  if (source) source->Play();
}
}  // namespace

// ---- TriggerScoreAnimation ----

void TriggerScoreAnimation::awake() {
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
  if (!scoreAnimation) warning("no scoreAnimation template");
}

void TriggerScoreAnimation::onTriggerEnter(engine::Component& other) {
  if (hasBeenActivated || !other.object().compareTag("Player") || gameStateManager->gameState != GameState::round)
    return;
  // Set before the spawn, so the one chance is used up even when there is no template and spawnAt
  // returns null.
  hasBeenActivated = true;
  scoreAnimationInstanz = spawnAt(runtime(), scoreAnimation, other.transform().position());
}

// ---- PlayPointsAnimation ----

void PlayPointsAnimation::start() {
  // Can start ahead of the lookups below because the routine begins with a 4 s wait and reads
  // scoreUI only after it.
  startRoutine(waiter());
  pointsPosition = transform().position();
  scoreUI = runtime().findWithTag("UI");
  if (scoreUI)
    scorePosition = scoreUI->transform().position();
  else
    warning("no object tagged \"UI\" for the trail to fly to");
}

engine::Routine PlayPointsAnimation::waiter() {
  co_await engine::waitRealSeconds(kStarDelay);
  // The position is read afresh after the wait, in case the effect has moved. At height 2 the star
  // appears at 22 and the trail, half a second later, at 27.
  pointsPosition = transform().position() + engine::Vec3{0, kStarRise, 0};
  starAnimationInstanz = spawnAt(runtime(), starAnimation, pointsPosition);
  co_await engine::waitRealSeconds(kTrailDelay);
  pointsPosition += engine::Vec3{0, kTrailRise, 0};
  starTrailAnimationInstanz = spawnAt(runtime(), starTrailAnimation, pointsPosition);
  // Without a score display the trail stays where it was made.
  startAnimation = scoreUI.getOrNull() != nullptr;
}

void PlayPointsAnimation::update() {
  // The flag alone is not enough: the routine also sets it when there is a score display but no
  // trail template.
  if (!startAnimation || !starTrailAnimationInstanz) return;
  engine::Transform& trail = starTrailAnimationInstanz->transform();
  // deltaTime makes the speed independent of the frame rate: a 0.02 s frame moves the trail by up
  // to 0.6 units.
  trail.setPosition(engine::moveTowards(trail.position(), scorePosition, kTrailSpeed * time().deltaTime()));
}

// ---- Script_AnimationEventManager ----

void Script_AnimationEventManager::playParticleAnimation() {
  if (confettiParticles) confettiParticles->Play();
}

void Script_AnimationEventManager::playWinningSounds() {
  play(winningSoundTrompets);
  play(winningSoundBang);
  play(winningSoundLuckWheel);
}

// ---- TriggerEndAnimation ----

void TriggerEndAnimation::start() {
  if (!startPositionAnimator) {
    warning("no startPositionAnimator");
    return;
  }
  // The animator runs from here on, with its ending held back until OnTriggerEnter sets the
  // parameter.
  startPositionAnimator->setEnabled(true);
  startPositionAnimator->SetBool(kEndParameter, false);
}

void TriggerEndAnimation::OnTriggerEnter() {
  if (startPositionAnimator) startPositionAnimator->SetBool(kEndParameter, true);
}

void TriggerEndAnimation::onTriggerEnter(engine::Component& other) {
  if (movesWithABody(other)) OnTriggerEnter();
}

// ---- Healthbar ----

void Healthbar::update() {
  const render::Camera* camera = render::Camera::main(runtime());
  if (!camera) {
    // The flag limits this to one warning, while the lookup goes on each frame and picks up a
    // camera that appears later.
    if (!m_warnedNoCamera) warning("no main camera to face");
    m_warnedNoCamera = true;
    return;
  }
  // Uses the camera's reversed view direction, not its position, so bars at the screen's edge are
  // turned like those in the middle.
  const engine::Vec3 backward = camera->transform().rotation() * engine::Vec3{0, 0, -1};
  transform().lookAt(transform().position() + backward);
}

}  // namespace wreckroom
