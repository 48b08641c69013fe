#pragma once
// The rendering phase of the runtime's step: for each active, enabled camera in depth order
// the begin-camera-rendering event, then the frame sink (a window or a recorder that draws the
// frame). Headless runs without a sink draw nothing, so steps stay cheap; pictures are made on
// demand (ui::GameView).
#include <functional>

#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"

namespace render {

class RenderPipeline : public engine::System {
 public:
  explicit RenderPipeline(engine::Runtime& runtime) : m_runtime(runtime) {}

  // Handlers run in their own catch; failures go to the log.
  engine::Event<Camera&>& beginCameraRendering() { return m_beginCameraRendering; }
  // Called once a step after the cameras' events; none by default.
  void setFrameSink(std::function<void()> sink) { m_sink = std::move(sink); }

  void render() override;

 private:
  engine::Runtime& m_runtime;
  engine::Event<Camera&> m_beginCameraRendering;
  std::function<void()> m_sink;
};

}  // namespace render
