/*
 * Turns a pointer press into a ray from the main camera and tests the first object it meets,
 * returning false at the first check that fails.
 */
#include "tools/CarRay.h"

#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace wreckroom {

bool tappedOnLayer(engine::Runtime& runtime, int layerMask, float maxDistance) {
  const engine::Input& input = runtime.input();
  if (!input.pointerPressedThisFrame()) return false;
  render::Camera* camera = render::Camera::main(runtime);
  if (!camera) return false;
  const engine::Vec2 at = input.pointerPosition();
  const render::Ray ray = camera->screenPointToRay({at.x, at.y, 0});
  physics::RaycastHit hit;
  if (!physics::raycast(runtime, ray.origin, ray.direction, hit, maxDistance, layerMask)) return false;
  // The mask only decides what the ray can meet: with other layers in it, a nearer object there
  // hides the car.
  return hit.object && hit.object->layer() == kCarLayer;
}

}  // namespace wreckroom
