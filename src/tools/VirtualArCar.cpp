/*
 * Drives a car along its forward direction after a tap. While enabled it follows the game state,
 * and a change to `wait` connects the two sliders that set push distance and heading. In that
 * state update turns a tap into a start and an end point, then moves the body a little each frame
 * until its distance to the end point grows.
 */
#include "tools/VirtualArCar.h"

#include "platform/render/Camera.h"
#include "tools/CarRay.h"

namespace wreckroom {

void VirtualArCar::awake() { gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset); }

void VirtualArCar::onEnable() {
  m_stateSubscription = gameStateManager->onGameStateChange.add([this](GameState s) { GameStateWasUpdated(s); });
  isInField = false;
  // Changes made while the component was disabled were not heard, so the current state is copied.
  // The copy binds no sliders; GameStateWasUpdated does that.
  gameState = gameStateManager->gameState;
}

void VirtualArCar::onDisable() {
  m_stateSubscription.release();
  m_distanceBinding.release();
  m_rotationBinding.release();
}

void VirtualArCar::start() {
  rb = object().getComponent<physics::Rigidbody>();
  if (!rb) warning("no Rigidbody: the car cannot drive");
}

void VirtualArCar::GameStateWasUpdated(GameState state) {
  gameState = state;
  if (state == GameState::wait) bindSliders();
}

void VirtualArCar::bindSliders() {
  // A missing slider binds nothing: the car keeps its distance and heading.
  if (engine::SceneObject* o = runtime().find("Distance Slider")) distanceSlider = o->getComponent<ui::Slider>();
  if (engine::SceneObject* o = runtime().find("Rotation Slider")) rotateSlider = o->getComponent<ui::Slider>();
  if (distanceSlider) {
    m_distanceBinding = distanceSlider->onValueChanged.addListener([this](float v) { setPushDistance(v); });
    // Takes the slider's present value, so that a tap before its first move already uses it.
    pushDistance = distanceSlider->value();
  }
  // The heading waits until the slider is moved.
  if (rotateSlider)
    m_rotationBinding = rotateSlider->onValueChanged.addListener([this](float v) { setRotationOfCar(v); });
}

// A value of 0.25 turns the car to 90 degrees, whatever its heading was.
void VirtualArCar::setRotationOfCar(float value) { transform().setRotation(engine::Quat::euler(0, value * 360.0f, 0)); }

void VirtualArCar::update() {
  if (!startMovement && gameState == GameState::wait &&
      tappedOnLayer(runtime(), physics::layerBit(physics::layerFromName("Car")))) {
    startPoint = transform().position();
    // Fixed at the tap: moving the distance slider during a drive affects only the next push.
    endPoint = startPoint + transform().forward() * pushDistance;
    startMovement = true;
  }
  if (startMovement) MoveUntilEndPoint();
}

void VirtualArCar::MoveUntilEndPoint() {
  if (!rb) return;
  oldDistance = engine::distance(startPoint, endPoint);
  rb->movePosition(transform().position() + transform().forward() * (time().deltaTime() * speed));
  // The move takes effect at the next physics step: this is where the car stands now.
  startPoint = transform().position();
  // With steps of 0.1, 0.08 left becomes 0.02 beyond the end and the drive goes on; the next step
  // reads 0.12 and stops it. An equal distance, as in a frame without a physics step, must not
  // stop the car.
  if (engine::distance(startPoint, endPoint) > oldDistance) startMovement = false;
}

}  // namespace wreckroom
