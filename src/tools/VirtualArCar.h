#pragma once
// The simulated car of the simulated-car mode. In `wait` the player sets the push distance and the
// heading with the two sliders and taps the car; it then drives straight ahead through its
// kinematic body, pushing what it meets, until it has passed the end point of the push. The
// game state never stops a drive that has begun.
#include "core/GameState.h"
#include "core/SoGameStateManager.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

class VirtualArCar : public engine::Component {
 public:
  float pushDistance = 0;  // world units; scene data until the distance slider sets it
  float speed = 5;         // world units per second
  engine::Ref<physics::Rigidbody> rb;
  engine::Vec3 startPoint;  // at the push; while driving, the position at the previous step
  engine::Vec3 endPoint;
  bool startMovement = false;  // driving
  float oldDistance = 0;
  SoGameStateManager* gameStateManager = nullptr;
  GameState gameState = GameState::MainMenu;  // the last state seen
  engine::Ref<ui::Slider> distanceSlider;
  engine::Ref<ui::Slider> rotateSlider;
  // True while the car is inside the level's boundary; set by the boundary.
  bool isInField = false;

  void setPushDistance(float value) { pushDistance = value; }
  // An absolute heading of value x 360 degrees about up (value: a fraction of a full turn).
  void setRotationOfCar(float value);
  void MoveUntilEndPoint();

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void start() override;
  void update() override;

 private:
  void GameStateWasUpdated(GameState state);
  void bindSliders();

  engine::ScopedSubscription m_stateSubscription;
  // One binding per slider: entering `wait` again replaces it.
  engine::ScopedSubscription m_distanceBinding;
  engine::ScopedSubscription m_rotationBinding;
};

}  // namespace wreckroom
