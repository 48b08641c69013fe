#pragma once
// Draws 3D scenes with OpenGL ES 3 on the current context: meshes with materials, lit by one
// directional light plus ambient, seen from a camera, into a frame target.
//
//   render::HeadlessGlContext context;
//   render::Renderer renderer;
//   render::OffscreenTarget target(640, 480);             // colour and depth image
//   renderer.draw(target, view, scene, {.background = {0.1f, 0.1f, 0.1f, 1}, .flipRows = true});
//   target.readColor(pixels);                             // top row first, as a camera delivers
//   target.readDepth(depth);                              // world units along the view axis
//
// Opaque surfaces are drawn first, then blended ones from the farthest to the nearest. The
// camera's intrinsics are scaled to the target's size when they are given for another.
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/CameraView.h"
#include "platform/render/FrameTarget.h"
#include "platform/render/GpuTextures.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderMath.h"
#include "platform/render/SurfaceMaterial.h"

namespace render {

struct DrawItem {
  Mesh mesh;
  Matrix4x4 model;  // the mesh's frame to world
  SurfaceMaterial material;
};

struct Lighting {
  engine::Vec3 direction{0.3f, -1.0f, 0.45f};  // the way the light travels
  engine::Color color{1, 1, 1, 1};
  float intensity = 0.75f;
  engine::Color ambient{0.4f, 0.4f, 0.4f, 1};
};

struct Scene3D {
  std::vector<DrawItem> items;
  Lighting lighting;
};

struct DrawOptions {
  enum class Clear { All, DepthOnly, None };
  Clear clear = Clear::All;
  engine::Color background{0, 0, 0, 1};
  // Draws the picture upside down, so that a read-back gives the top row first.
  bool flipRows = false;
};

class Renderer {
 public:
  // Needs a current OpenGL ES 3 context, which must outlive the renderer.
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void draw(FrameTarget& target, const CameraView& view, const Scene3D& scene, const DrawOptions& options = {});
  // Clears colour (to `background`), depth and the depth image (to +infinity) as asked.
  void clear(FrameTarget& target, DrawOptions::Clear clear, engine::Color background);

  GpuTextures& textures() { return m_textures; }

 private:
  struct GpuMesh {
    std::weak_ptr<const MeshData> mesh;
    gl::VertexArray vertexArray;
    gl::Buffer vertices;
    gl::Buffer indices;
    GLsizei indexCount = 0;
  };
  struct Uniforms {
    GLint model, view, projection, normalMatrix, tiling, color, lit, toLight, lightColor, ambient, texture;
  };
  const GpuMesh& gpuMesh(const Mesh& mesh);
  GLuint surfaceTexture(const DrawItem& item);
  void drawItem(const DrawItem& item, bool flipRows, GLuint texture);

  gl::Program m_program;
  Uniforms m_uniforms{};
  GpuTextures m_textures;
  std::map<const MeshData*, GpuMesh> m_meshes;
};

}  // namespace render
