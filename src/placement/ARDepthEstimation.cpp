/*
 * Camera frame events feed a stored depth picture, and the two Calculated3D methods read it later
 * on request. A frame either switches occlusion off while anchoring or acquires, converts and
 * releases one depth image. `hasDepthImageBeenUpdated` carries that frame's outcome to the
 * readers, which return it so that callers can tell a fresh picture from an old one. onEnable
 * subscribes through the camera manager that awake looked up.
 */
#include "placement/ARDepthEstimation.h"

#include <cmath>
#include <cstring>

namespace wreckroom {

DepthPicture::DepthPicture(int w, int h, ar::ArTextureFormat f)
    : width(w),
      height(h),
      format(f),
      pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) *
             static_cast<std::size_t>(ar::bytesPerPixel(f))) {}

float DepthPicture::redAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height)
    throw engine::EngineError("depth picture: no pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") in " +
                              std::to_string(width) + " x " + std::to_string(height));
  // Row offset first, then column, then bytes: at width 160 and 4 bytes a pixel, (80, 60) starts
  // at (60 * 160 + 80) * 4 = 38720.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                         static_cast<std::size_t>(ar::bytesPerPixel(format));
  if (format == ar::ArTextureFormat::RGBA32) return pixels[at] / 255.0f;
  float value = 0;
  // Copied bytewise because a float must not be read through a pointer into a byte buffer.
  std::memcpy(&value, pixels.data() + at, sizeof value);
  return value;
}

void ARDepthEstimation::awake() {
  ARSessionOrigin = object().getComponent<ar::ArSessionOrigin>();
  occlusionManager = object().getComponent<ar::ArOcclusionManager>();
  cameraManager = runtime().findObjectOfType<ar::ArCameraManager>();
}

void ARDepthEstimation::onEnable() {
  if (cameraManager)
    m_frames =
        cameraManager->frameReceived.add([this](const ar::ArCameraFrameEventArgs& e) { OnCameraFrameReceived(e); });
}

void ARDepthEstimation::OnCameraFrameReceived(const ar::ArCameraFrameEventArgs&) {
  if (isAnchoring) {
    occlusionManager->setEnabled(false);
    return;
  }
  // Repeated on every frame outside anchoring mode, which is how depth comes back after the mode
  // is left.
  occlusionManager->setEnabled(true);
  hasDepthImageBeenUpdated = UpdateEnvironmentDepthImage();
}

bool ARDepthEstimation::UpdateEnvironmentDepthImage() {
  ar::ArCpuImage image;
  // With no image to acquire, the previous picture stays readable and only the result tells that
  // it is old.
  if (!occlusionManager->tryAcquireEnvironmentDepthCpuImage(image)) return false;
  const ar::ArTextureFormat format = ar::textureFormatFor(image.format());
  if (!depthTexture || depthTexture->width != image.width() || depthTexture->height != image.height())
    depthTexture.emplace(image.width(), image.height(), format);
  // The image comes top row first; the picture keeps the bottom row first.
  const ar::ArConversionParams params = image.wholeImage(ar::ArTransformation::MirrorY);
  // An acquired CPU image holds a native buffer until it is released, so a failing conversion must
  // release it too before the error goes on.
  try {
    image.convert(params, depthTexture->pixels);
  } catch (...) {
    image.release();
    throw;
  }
  image.release();
  return true;
}

bool ARDepthEstimation::Calculated3DDepthPositionOfScreenCenter(engine::Vec3& position) {
  if (!depthTexture) return false;
  const int x = static_cast<int>(depthTexture->width * 0.5f);
  const int y = static_cast<int>(depthTexture->height * 0.5f);
  const float d = depthTexture->redAt(x, y);
  // Depth is in metres while the scene may be scaled: 2 m under an origin scale of 10 becomes 20
  // world units.
  const float s = ARSessionOrigin->transform().localScale().z;
  const engine::Screen& screen = runtime().screen();
  position = ARCamera->screenToWorldPoint(
      {static_cast<float>(screen.width) * 0.5f, static_cast<float>(screen.height) * 0.5f, d * s});
  return hasDepthImageBeenUpdated;
}

bool ARDepthEstimation::Calculated3DDepthOrientation(engine::Quat& rotation) {
  engine::Vec3 p;
  Calculated3DDepthPositionOfScreenCenter(p);
  const engine::Vec3 c = ARCamera->transform().position();
  // Leaving out the height difference keeps the heading level however steeply the camera looks
  // down.
  const float dx = p.x - c.x, dz = p.z - c.z;
  rotation = engine::Quat::lookRotation({dx, 0, dz}, engine::Vec3::up());
  if (std::sqrt(dx * dx + dz * dz) <= 1.0f) return false;
  return hasDepthImageBeenUpdated;
}

}  // namespace wreckroom
