#include "platform/render/RenderPipeline.h"

namespace render {

void RenderPipeline::render() {
  for (Camera* camera : Camera::allCameras(m_runtime)) {
    m_beginCameraRendering.raiseGuarded(
        [&](const auto& call) { m_runtime.guarded("begin-camera-rendering handler", call); }, *camera);
  }
  if (m_sink) m_runtime.guarded("drawing the frame", m_sink);
}

}  // namespace render
