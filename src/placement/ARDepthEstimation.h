#pragma once
// Where in the room the centre of the screen lies, from the AR framework's environment depth
// instead of detected planes: every camera frame it copies the latest depth image into a CPU
// picture; on request it reads the depth at the picture's centre, turns the screen centre at that
// depth into a world point and gives the horizontal heading from the camera toward it. Anchoring
// mode switches environment depth off. Sits on "AR Session Origin", beside the session origin
// and the occlusion manager.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"

namespace wreckroom {

// A CPU copy of a depth image: one channel in the texture format matching the image's format,
// rows stored bottom row first.
struct DepthPicture {
  int width = 0, height = 0;
  ar::ArTextureFormat format = ar::ArTextureFormat::RFloat;
  std::vector<std::uint8_t> pixels;

  DepthPicture(int w, int h, ar::ArTextureFormat f);
  // The red channel of the pixel at column x, row y (rows counted from the bottom), as a float:
  // the value itself for RFloat, the byte over 255 for RGBA32. Throws engine::EngineError
  // outside the picture.
  float redAt(int x, int y) const;
};

class ARDepthEstimation : public engine::Component {
 public:
  // The last environment depth image; re-made when the image's size changes.
  std::optional<DepthPicture> depthTexture;
  engine::Ref<render::Camera> ARCamera;  // scene data
  // Anchoring mode: environment depth switched off.
  bool isAnchoring = false;
  engine::Ref<ar::ArSessionOrigin> ARSessionOrigin;      // on the same object, found at creation
  engine::Ref<ar::ArCameraManager> cameraManager;        // the first in the scene, found at creation
  engine::Ref<ar::ArOcclusionManager> occlusionManager;  // on the same object, found at creation
  // The last camera frame handled gave a new depth picture.
  bool hasDepthImageBeenUpdated = false;

  // The world point straight ahead through the screen centre at the depth of the picture's centre
  // (metres times the session origin's scale); returns `hasDepthImageBeenUpdated`. False, and
  // `position` untouched, while there is no depth picture yet.
  bool Calculated3DDepthPositionOfScreenCenter(engine::Vec3& position);
  // A pure turn about the vertical axis facing from the camera toward that point. Written always;
  // false when the point is 1 world unit or less from the camera horizontally, else
  // `hasDepthImageBeenUpdated`.
  bool Calculated3DDepthOrientation(engine::Quat& rotation);
  // Takes effect at the next camera frame.
  void toggleAnchoringMode() { isAnchoring = !isAnchoring; }

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override { m_frames.release(); }

 private:
  void OnCameraFrameReceived(const ar::ArCameraFrameEventArgs& args);
  bool UpdateEnvironmentDepthImage();

  engine::ScopedSubscription m_frames;
};

}  // namespace wreckroom
