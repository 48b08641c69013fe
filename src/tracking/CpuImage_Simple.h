#pragma once
// The camera feed: for every camera frame the AR framework reports, it copies the latest CPU
// image into an RGBA camera picture (stored bottom row first, so upright) and hands that picture
// to the detector. The picture is re-made only when the image's size changes.
#include <memory>

#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/render/Texture.h"
#include "tracking/SsdSample.h"

namespace wreckroom {

class CpuImage_Simple : public engine::Component {
 public:
  engine::Ref<ar::ArCameraManager> m_CameraManager;  // scene data
  engine::Ref<SsdSample> SSDDetector;                // scene data; may be none
  // None until the first CPU image has been taken.
  std::unique_ptr<render::Texture2D> m_CameraTexture;

  const engine::Ref<ar::ArCameraManager>& cameraManager() const { return m_CameraManager; }
  void cameraManager(engine::Ref<ar::ArCameraManager> manager) { m_CameraManager = std::move(manager); }

 protected:
  void onEnable() override;
  void onDisable() override { m_frames.release(); }

 private:
  void OnCameraFrameReceived();
  // Without a CPU image this frame the picture keeps its last content.
  void UpdateCameraImage();

  engine::ScopedSubscription m_frames;
};

}  // namespace wreckroom
