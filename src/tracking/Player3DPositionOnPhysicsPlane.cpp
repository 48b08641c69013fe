/*
 * Turns the detector's 2D box centre into a ground position before each camera render. The first
 * ray that hits the plane spawns the collider, and later hits move it. Once the collider is
 * destroyed, the next hit spawns a new one.
 */
#include "tracking/Player3DPositionOnPhysicsPlane.h"

#include <limits>

#include "platform/physics/World.h"
#include "platform/render/RenderPipeline.h"

namespace wreckroom {

void Player3DPositionOnPhysicsPlane::awake() {
  // Layer 21 gives bit 21, a mask of 2,097,152. Masking with 31 keeps the shift defined, so 33
  // would wrap to layer 1.
  layerMask = static_cast<std::int32_t>(1u << (static_cast<std::uint32_t>(layerOfPhysicsPlane) & 31u));
  if (!ARCamera) warning("no ARCamera: the car collider is never placed");
  if (!toyCollider) warning("no toyCollider template");
}

void Player3DPositionOnPhysicsPlane::onEnable() {
  if (!ARCamera) return;
  if (auto* pipeline = runtime().findSystem<render::RenderPipeline>())
    m_beforeRendering = pipeline->beginCameraRendering().add([this](render::Camera& c) { RaycastSystem(c); });
}

void Player3DPositionOnPhysicsPlane::onDisable() {
  m_beforeRendering.release();
  destroyCollider();
}

void Player3DPositionOnPhysicsPlane::destroyCollider() {
  if (engine::SceneObject* collider = spawnedCollider.getOrNull()) collider->destroy();
  spawnedCollider = nullptr;
}

// The rendering camera is ignored: the ray comes from ARCamera, so several cameras mean several
// casts per frame.
void Player3DPositionOnPhysicsPlane::RaycastSystem(render::Camera&) {
  if (ObjectDetector && ObjectDetector->isActiveAndEnabled())
    PhysicsRaycast();
  else
    destroyCollider();
}

void Player3DPositionOnPhysicsPlane::PhysicsRaycast() {
  if (!is2DPositionInitialized()) return;
  const engine::Vec2 center = ObjectDetector->centerOfBB;
  const render::Ray ray = ARCamera->screenPointToRay({center.x, center.y, 0});
  physics::RaycastHit hit;
  if (!physics::raycast(runtime(), ray.origin, ray.direction, hit, std::numeric_limits<float>::infinity(), layerMask))
    return;
  // Spawning does not look at detectionMissed; only moving does, which leaves the collider to the
  // prediction while the car is lost.
  if (!spawnedCollider) {
    if (toyCollider) spawnedCollider = &runtime().instantiate(*toyCollider.value, hit.point, engine::Quat::identity());
  } else if (!ObjectDetector->detectionMissed) {
    spawnedCollider->transform().setPosition(hit.point);
  }
}

bool Player3DPositionOnPhysicsPlane::is2DPositionInitialized() {
  if (isInitialized) return true;
  const engine::Vec2 c = ObjectDetector->centerOfBB;
  // A centre within 0.00001 of (0, 0) counts as not yet set. Comparing squares avoids a root.
  if (c.x * c.x + c.y * c.y < 1e-10f) return false;
  isInitialized = true;
  return true;
}

}  // namespace wreckroom
