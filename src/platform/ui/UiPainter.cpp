/*
 * Collects coloured, textured quads as triangles on the CPU and draws them in batches. begin()
 * sets the shader, matrix and GL state; each quad() then appends six vertices, and end() draws
 * what is left. A batch lasts while the texture stays the same, so a change of texture sends the
 * waiting vertices first and quads keep the order they were given in. Call quad() only between
 * begin() and end(), with the context current throughout.
 */
#include "platform/ui/UiPainter.h"

#include <cstddef>

namespace ui {

namespace {

constexpr const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 outColor;
void main() { outColor = vColor * texture(uTexture, vUv); }
)";

}  // namespace

UiPainter::UiPainter() {
  render::gl::requireCurrentContext();
  m_program = render::gl::makeProgram("UI", kVertexShader, kFragmentShader);
  m_viewProjection = glGetUniformLocation(m_program.get(), "uViewProjection");
  m_texture = glGetUniformLocation(m_program.get(), "uTexture");
  m_vertexArray = render::gl::makeVertexArray();
  m_buffer = render::gl::makeBuffer();
  // The vertex array remembers the attribute layout and the buffer bound as each attribute is set,
  // so flush() need only bind it again before drawing.
  glBindVertexArray(m_vertexArray.get());
  glBindBuffer(GL_ARRAY_BUFFER, m_buffer.get());
  constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
  render::gl::floatAttribute(0, 3, stride, offsetof(Vertex, x));
  render::gl::floatAttribute(1, 2, stride, offsetof(Vertex, u));
  render::gl::floatAttribute(2, 4, stride, offsetof(Vertex, r));
  glBindVertexArray(0);
  render::gl::check("setting up the UI painter");
}

void UiPainter::begin(const render::Matrix4x4& viewProjection, bool depthTest) {
  glUseProgram(m_program.get());
  render::gl::setMatrix(m_viewProjection, viewProjection);
  // The sampler reads texture unit 0, which must be the active unit when flush() binds the batch's
  // texture.
  glUniform1i(m_texture, 0);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_CULL_FACE);
  if (depthTest) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // With depth writes off, overlapping quads never hide one another: the later one blends over the
  // earlier, even at equal depth.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor so that coverage adds up: 0.5 drawn over 0.5 gives 0.5 + 0.5 *
  // 0.5 = 0.75, where GL_SRC_ALPHA would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  m_vertices.clear();
  m_batchTexture = 0;
}

void UiPainter::quad(const std::array<engine::Vec3, 4>& corners, engine::Vec2 uvMin, engine::Vec2 uvMax,
                     engine::Color color, GLuint texture) {
  quad(corners, {uvMin, engine::Vec2{uvMax.x, uvMin.y}, uvMax, engine::Vec2{uvMin.x, uvMax.y}}, color, texture);
}

void UiPainter::quad(const std::array<engine::Vec3, 4>& corners, const std::array<engine::Vec2, 4>& uvs,
                     engine::Color color, GLuint texture) {
  if (texture != m_batchTexture) {
    flush();
    m_batchTexture = texture;
  }
  // Two triangles, 0-1-2 and 0-2-3, share the diagonal from the first corner to the third.
  for (const int i : {0, 1, 2, 0, 2, 3}) {
    const auto k = static_cast<std::size_t>(i);
    m_vertices.push_back(
        {corners[k].x, corners[k].y, corners[k].z, uvs[k].x, uvs[k].y, color.r, color.g, color.b, color.a});
  }
}

void UiPainter::flush() {
  if (m_vertices.empty()) return;
  glBindTexture(GL_TEXTURE_2D, m_batchTexture);
  glBindVertexArray(m_vertexArray.get());
  // The vertex array doesn't restore the GL_ARRAY_BUFFER binding, and glBufferData writes to
  // whatever is bound there.
  glBindBuffer(GL_ARRAY_BUFFER, m_buffer.get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)), m_vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
  glBindVertexArray(0);
  m_vertices.clear();
}

void UiPainter::end() {
  flush();
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  render::gl::check("drawing the UI");
}

}  // namespace ui
