#pragma once
// Draws flat quads on the current GL context: coloured, textured or tinted pictures (sprites,
// glyphs, the camera picture), blended, batched while the texture stays the same. Used by the
// game view for canvases, labels and the camera background.
#include <array>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Gl.h"
#include "platform/render/RenderMath.h"

namespace ui {

class UiPainter {
 public:
  UiPainter();

  // Starts drawing with positions mapped by `viewProjection` into the bound target; with
  // `depthTest`, quads hide behind what the 3D scene drew (world-space canvases).
  void begin(const render::Matrix4x4& viewProjection, bool depthTest);
  // Corners counter-clockwise from the bottom-left, with the texture's corners uvMin, uvMax.
  void quad(const std::array<engine::Vec3, 4>& corners, engine::Vec2 uvMin, engine::Vec2 uvMax, engine::Color color,
            GLuint texture);
  // With each corner's texture coordinates given (a turned picture).
  void quad(const std::array<engine::Vec3, 4>& corners, const std::array<engine::Vec2, 4>& uvs, engine::Color color,
            GLuint texture);
  void end();

 private:
  struct Vertex {
    float x, y, z, u, v, r, g, b, a;
  };
  void flush();

  render::gl::Program m_program;
  render::gl::VertexArray m_vertexArray;
  render::gl::Buffer m_buffer;
  GLint m_viewProjection = -1, m_texture = -1;
  std::vector<Vertex> m_vertices;
  GLuint m_batchTexture = 0;
};

}  // namespace ui
