#pragma once
// The car's ground position: just before each camera renders, casts the AR camera's ray through
// the detector's box centre onto the physics plane and keeps the car collider, an invisible proxy
// of the real car, on the hit point. The collider is moved only on accepted detections; it is
// removed when the detector is switched off or this component is disabled.
#include <cstdint>

#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "tracking/SsdSample.h"

namespace wreckroom {

class Player3DPositionOnPhysicsPlane : public engine::Component {
 public:
  engine::Ref<render::Camera> ARCamera;   // scene data; without it nothing happens
  engine::Ref<SsdSample> ObjectDetector;  // scene data
  engine::TemplateRef toyCollider;        // scene data: the car collider
  engine::Ref<engine::SceneObject> spawnedCollider;
  // Latched once the detector has produced its first accepted box.
  bool isInitialized = false;
  std::int32_t layerOfPhysicsPlane = 21;  // scene data
  std::int32_t layerMask = 0;

  void RaycastSystem(render::Camera& camera);
  void PhysicsRaycast();
  bool is2DPositionInitialized();
  void destroyCollider();

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  engine::ScopedSubscription m_beforeRendering;
};

}  // namespace wreckroom
