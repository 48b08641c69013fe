#pragma once
// Billboards: each frame they turn their object so that its forward axis points away from a
// target (the main camera, or a start zone), so that its front is seen from the target.
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"

namespace render {
class Camera;
}

namespace wreckroom {

enum class DirectionLook : std::int32_t { ALL = 0, LEFT_RIGHT = 1, UP_DOWN = 2 };

// Sets the world rotation of `self` to face away from `target`, using the angles `mode` keeps;
// returns the Euler angles set, or `last` unchanged for a mode it does not know.
engine::Vec3 faceAwayFrom(engine::Transform& self, engine::Vec3 target, DirectionLook mode, engine::Vec3 last);

// Faces away from the main camera taken on the first frame.
class LookAtCameraALL : public engine::Component {
 public:
  engine::Vec3 newRotation;  // the Euler angles last set
  engine::Ref<render::Camera> mainCamera;
  DirectionLook myDirectionLook = DirectionLook::LEFT_RIGHT;

 protected:
  void start() override;
  void update() override;
};

// Faces away from a start zone given in the scene data.
class LookAtStartpositionALL : public engine::Component {
 public:
  engine::Vec3 newRotation;
  engine::Ref<engine::SceneObject> startPosition;  // scene data
  DirectionLook myDirectionLook = DirectionLook::LEFT_RIGHT;

 protected:
  void start() override;
  void update() override;
};

// Faces away from the main camera with all three angles.
class LookAtCamera : public engine::Component {
 public:
  engine::Vec3 newRotation;
  engine::Ref<render::Camera> mainCamera;

 protected:
  void start() override;
  void update() override;
};

}  // namespace wreckroom
