#pragma once
// The AR drift monitor: logs every frame in which tracking is not in its normal state, shows how
// far the AR camera moved since the last frame, and counts a drift for each jump of at least
// 0.2 real metres in one frame, which no hand-held phone makes: tracking correcting itself.
// It only watches; it never acts on what it sees. Without a camera, a session origin or a session
// in the scene it warns once and does nothing.
#include <cstdint>

#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

class DebuggingDriftingPlanes : public engine::Component {
 public:
  engine::Ref<ui::Text> displayText;         // scene data: the number of drifts
  engine::Ref<ui::Text> cameraMoveDistance;  // scene data: the camera's move in the last frame
  std::int32_t numberOfDrifts = 0;
  engine::Ref<render::Camera> ARCamera;
  engine::Vec3 lastCameraPosition = engine::Vec3::zero();
  float distanceToRegisterADrift = 0.2f;  // real metres; in world units after the first frame
  engine::Ref<ar::ArSessionOrigin> ARSessionOrigin;
  engine::Ref<ar::ArSession> ARSession;

 protected:
  void start() override;
  void update() override;
};

}  // namespace wreckroom
