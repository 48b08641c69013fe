/*
 * Turns billboards through one shared function: every update hands the object's own transform and
 * the target's position to faceAwayFrom, which sets the rotation and returns its angles. Those
 * angles are stored in newRotation and passed in again on the next frame as the fallback for an
 * unknown mode. Without a target the rotation is left alone.
 */
#include "scenery/Facing.h"

#include "platform/render/Camera.h"

namespace wreckroom {

engine::Vec3 faceAwayFrom(engine::Transform& self, engine::Vec3 target, DirectionLook mode, engine::Vec3 last) {
  // Object minus target: with the target at the origin and the object at (0, 0, 5), forward
  // becomes +Z, away from the target.
  const engine::Vec3 e = engine::Quat::lookRotation(self.position() - target, engine::Vec3::up()).eulerAngles();
  engine::Vec3 angles;
  switch (mode) {
    case DirectionLook::ALL:
      angles = e;
      break;
    case DirectionLook::LEFT_RIGHT:
      // Pitch and roll are set to 0, not kept from before, so the object stands upright in the
      // world.
      angles = {0, e.y, 0};
      break;
    case DirectionLook::UP_DOWN:
      angles = {e.x, 0, 0};
      break;
    default:
      return last;
  }
  self.setEulerAngles(angles);
  return angles;
}

namespace {

// The main camera, or none with a warning naming the component.
render::Camera* mainCameraFor(const engine::Component& c) {
  render::Camera* camera = render::Camera::main(c.runtime());
  if (!camera) c.warning("no main camera to face");
  return camera;
}

}  // namespace

void LookAtCameraALL::start() { mainCamera = mainCameraFor(*this); }

void LookAtCameraALL::update() {
  if (mainCamera)
    newRotation = faceAwayFrom(transform(), mainCamera->transform().position(), myDirectionLook, newRotation);
}

void LookAtStartpositionALL::start() {
  if (!startPosition) warning("no startPosition to face");
}

void LookAtStartpositionALL::update() {
  if (startPosition)
    newRotation = faceAwayFrom(transform(), startPosition->transform().position(), myDirectionLook, newRotation);
}

void LookAtCamera::start() { mainCamera = mainCameraFor(*this); }

void LookAtCamera::update() {
  if (mainCamera)
    newRotation = faceAwayFrom(transform(), mainCamera->transform().position(), DirectionLook::ALL, newRotation);
}

}  // namespace wreckroom
