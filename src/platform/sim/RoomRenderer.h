#pragma once
// The phone camera's pictures of the simulated room, drawn with the GL renderer: everything the
// room lists (floor, walls, furniture, clutter, the car's parts at its pose) with its material
// (procedural wood, tiles, carpet, concrete and fabric from their seeds, plain colours) in the
// room's light, soft contact shadows under the car and the clutter, then the camera's effects.
//
//   render::HeadlessGlContext context;       // or a window's context, current on this thread
//   render::Renderer renderer;
//   sim::RoomRenderer pictures(renderer);
//   room.setFrameSource(&pictures);          // the AR camera's pictures and depth come from here
//
// Pictures are 8-bit RGBA, top row first, upright as the sensor sees them; depth is float
// metres along the optical axis. Both are drawn in the room frame (metres).
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

#include "platform/render/CameraView.h"
#include "platform/render/DisplayMapping.h"
#include "platform/render/FrameTarget.h"
#include "platform/render/Renderer.h"
#include "platform/sim/CameraEffects.h"
#include "platform/sim/Room.h"

namespace sim {

// The sensor camera in the renderer's terms: render pixels have their origin at the bottom-left
// with y up, the sensor's at the top-left with y down.
render::CameraIntrinsics renderIntrinsics(const CameraIntrinsics& sensor);
render::CameraView sensorView(const Pose& sensorPose, const CameraIntrinsics& intrinsics);
// The sensor camera as a screen shows its picture (`mapping`): what the screen would show of the
// picture, drawn straight at the screen's pixels.
render::CameraView screenView(const Pose& sensorPose, const CameraIntrinsics& intrinsics,
                              const render::DisplayMapping& mapping);

class RoomRenderer : public FrameSource {
 public:
  // Nothing nearer than this to the lens is drawn (metres).
  static constexpr float kNearClip = 0.01f;

  // The renderer's context must be current whenever this draws.
  explicit RoomRenderer(render::Renderer& renderer);
  ~RoomRenderer() override;

  // Throws engine::EngineError when `rgba` (or `depth`) holds less than the picture.
  void drawCameraImage(const Room& room, const Pose& sensorPose, const CameraIntrinsics& intrinsics,
                       std::span<std::uint8_t> rgba) override;
  bool drawDepthImage(const Room& room, const Pose& sensorPose, const CameraIntrinsics& intrinsics,
                      std::span<float> depth) override;

  // The room as `view` sees it, drawn into the whole of `target` (bottom row first, as a screen
  // shows it), without the camera's effects: a view of the room at any size, with no picture
  // read back.
  void drawView(const Room& room, const render::CameraView& view, render::FrameTarget& target);

  // Applied to every picture from now on; none by default.
  void setEffects(const CameraEffects& effects) { m_effects = effects; }
  const CameraEffects& effects() const { return m_effects; }
  // Pictures drawn so far: the number the next one's noise is drawn with.
  std::uint64_t picturesDrawn() const { return m_pictures; }

 private:
  // What is drawn of the room now, in the room frame, for an eye at `eye`.
  render::Scene3D scene(const Room& room, Vec3 eye);
  void draw(const Room& room, const render::CameraView& view, render::FrameTarget& target, bool flipRows);
  using MeshKey = std::tuple<int, float, float, float>;
  const render::Mesh& meshOf(const Shape& shape);
  // The room's still shapes in one mesh, in the room frame (made again for other shapes).
  const render::Mesh& stillRoomMesh(const RoomScene& scene);
  render::OffscreenTarget& target(std::unique_ptr<render::OffscreenTarget>& slot, int width, int height,
                                  render::OffscreenTarget::Contents contents);
  void addShadow(render::Scene3D& scene, const Pose& footprint, engine::Vec2 size, float height,
                 const LightDescription& light);

  render::Renderer& m_renderer;
  std::map<MeshKey, render::Mesh> m_meshes;
  render::Mesh m_stillRoom;
  std::vector<Shape> m_stillRoomShapes;  // what m_stillRoom was made of
  std::shared_ptr<const render::Texture2D> m_shadowTexture;
  std::unique_ptr<render::OffscreenTarget> m_colorTarget, m_depthTarget;
  std::vector<render::Color32> m_color;
  std::vector<float> m_depth;
  CameraEffects m_effects;
  std::uint64_t m_pictures = 0;
};

}  // namespace sim
