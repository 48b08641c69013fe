/*
 * Runs the sink once, after the events of all listed cameras, so what handlers change is in place
 * before drawing.
 */
#include "platform/render/RenderPipeline.h"

namespace render {

void RenderPipeline::render() {
  for (Camera* camera : Camera::allCameras(m_runtime)) {
    m_beginCameraRendering.raiseGuarded(
        [&](const std::exception& e) { m_runtime.log().exception("begin-camera-rendering handler", e); }, *camera);
  }
  if (m_sink) m_runtime.guarded("drawing the frame", m_sink);
}

}  // namespace render
