/*
 * On each camera frame event, brings one shared RGBA picture up to date from the latest CPU image,
 * then passes it to the detector in the same call. A frame without a CPU image skips the copy but
 * not the detector call.
 */
#include "tracking/CpuImage_Simple.h"

namespace wreckroom {

void CpuImage_Simple::onEnable() {
  if (m_CameraManager)
    m_frames =
        m_CameraManager->frameReceived.add([this](const ar::ArCameraFrameEventArgs&) { OnCameraFrameReceived(); });
}

void CpuImage_Simple::OnCameraFrameReceived() {
  UpdateCameraImage();
  if (SSDDetector) SSDDetector->Inference(m_CameraTexture.get());
}

void CpuImage_Simple::UpdateCameraImage() {
  ar::ArCpuImage image;
  if (!m_CameraManager->tryAcquireLatestCpuImage(image)) return;
  // The conversion writes straight into the picture's pixel memory, so the sizes must match: 640 x
  // 480 at four bytes a pixel needs 1,228,800 bytes.
  if (!m_CameraTexture || m_CameraTexture->width() != image.width() || m_CameraTexture->height() != image.height())
    m_CameraTexture = std::make_unique<render::Texture2D>(image.width(), image.height(), render::TextureFormat::RGBA32);
  // The image comes top row first; mirrored, the picture stored bottom row first is upright.
  const ar::ArConversionParams params{.inputRect = {0, 0, image.width(), image.height()},
                                      .outputWidth = image.width(),
                                      .outputHeight = image.height(),
                                      .outputFormat = ar::ArTextureFormat::RGBA32,
                                      .transformation = ar::ArTransformation::MirrorY};
  // A failed conversion must give the image back too; the exception then leaves before apply().
  try {
    image.convert(params, m_CameraTexture->rawTextureData());
  } catch (...) {
    image.release();
    throw;
  }
  image.release();
  m_CameraTexture->apply();
}

}  // namespace wreckroom
