/*
 * Turns a scene into OpenGL ES draw calls. draw clears the target, sets the uniforms shared by the
 * whole scene, then passes opaque items and after them blended ones to drawItem, which sets what
 * differs per item. drawItem depends on the program, texture unit, depth and blend state that draw
 * has set up. Meshes reach the GPU the first time they are drawn and stay in a map that draw
 * purges of dead meshes before each scene.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "platform/engine/Error.h"

namespace render {

namespace {

// vDepth is taken before projection, because depth after a perspective divide is no longer linear
// in distance.
constexpr const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform vec2 uTiling;
out vec3 vNormal;
out vec2 vUv;
out float vDepth;
void main() {
  vec4 view = uView * (uModel * vec4(aPosition, 1.0));
  vDepth = view.z;
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv * uTiling;
  gl_Position = uProjection * view;
}
)";

// Interpolation between vertices can shorten normals, hence the normalize; uToLight is used as
// given and must arrive at unit length. Light scales only rgb, so alpha stays that of colour times
// texture.
constexpr const char* kFragmentShader = R"(#version 300 es
precision highp float;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform bool uLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
in vec3 vNormal;
in vec2 vUv;
in float vDepth;
layout(location = 0) out vec4 outColor;
layout(location = 1) out float outDepth;
void main() {
  vec4 c = uColor * texture(uTexture, vUv);
  if (uLit) {
    float facing = max(dot(normalize(vNormal), uToLight), 0.0);
    c.rgb *= uAmbient + uLightColor * facing;
  }
  outColor = c;
  outDepth = vDepth;
}
)";

// The inverse transpose of the model's upper 3 x 3 (cofactors over the determinant), which
// keeps normals perpendicular under uneven scaling; and whether the model mirrors.
std::array<float, 9> normalMatrix(const Matrix4x4& m, bool& mirrors) {
  auto at = [&](int r, int c) { return m(r, c); };
  std::array<float, 9> cof{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Cyclic indices build the cofactor's sign in: r = 0, c = 1 gives m12 * m20 - m10 * m22,
      // with no separate minus. A scale of (2, 1, 1) has cofactors 1, 2, 2 and determinant 2, so
      // the diagonal ends as 0.5, 1, 1.
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cof[static_cast<std::size_t>(r * 3 + c)] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
    }
  }
  const float det = at(0, 0) * cof[0] + at(0, 1) * cof[1] + at(0, 2) * cof[2];
  mirrors = det < 0;
  // A flattened model has no inverse, but its cofactors still give a direction: scale (1, 1, 0)
  // leaves only the z entry, the plane's normal. The shader normalizes the result, so the missing
  // division does not change the lighting.
  const float inv = std::abs(det) > 1e-30f ? 1.0f / det : 1.0f;
  for (float& v : cof) v *= inv;
  return cof;
}

void setColor(GLint location, engine::Color c) { glUniform3f(location, c.r, c.g, c.b); }

}  // namespace

Renderer::Renderer() {
  gl::requireCurrentContext();
  m_program = gl::makeProgram("mesh", kVertexShader, kFragmentShader);
  const GLuint p = m_program.get();
  // Values go in by position, so their order must follow the fields of Uniforms; all are GLint,
  // and a swap would still compile.
  m_uniforms = {glGetUniformLocation(p, "uModel"),      glGetUniformLocation(p, "uView"),
                glGetUniformLocation(p, "uProjection"), glGetUniformLocation(p, "uNormalMatrix"),
                glGetUniformLocation(p, "uTiling"),     glGetUniformLocation(p, "uColor"),
                glGetUniformLocation(p, "uLit"),        glGetUniformLocation(p, "uToLight"),
                glGetUniformLocation(p, "uLightColor"), glGetUniformLocation(p, "uAmbient"),
                glGetUniformLocation(p, "uTexture")};
  gl::check("setting up the renderer");
}

Renderer::~Renderer() = default;

const Renderer::GpuMesh& Renderer::gpuMesh(const Mesh& mesh) {
  GpuMesh& gpu = m_meshes[mesh.get()];
  // The key is a bare address, which a new mesh may get after the old one is gone; the weak
  // pointer tells them apart, so stale buffers are not drawn.
  if (!gpu.mesh.expired() && gpu.mesh.lock() == mesh) return gpu;
  gpu = GpuMesh{};
  gpu.mesh = mesh;
  gpu.vertexArray = gl::makeVertexArray();
  gpu.vertices = gl::makeBuffer();
  gpu.indices = gl::makeBuffer();
  gpu.indexCount = static_cast<GLsizei>(mesh->indices.size());
  glBindVertexArray(gpu.vertexArray.get());
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex)), mesh->vertices.data(),
               GL_STATIC_DRAW);
  // The vertex array records this binding, so it must be made while the array is bound; drawItem
  // then binds only the array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
  gl::floatAttribute(0, 3, stride, offsetof(Vertex, position));
  gl::floatAttribute(1, 3, stride, offsetof(Vertex, normal));
  gl::floatAttribute(2, 2, stride, offsetof(Vertex, uv));
  glBindVertexArray(0);
  gl::check("uploading a mesh");
  return gpu;
}

void Renderer::clear(FrameTarget& target, DrawOptions::Clear clear, engine::Color background) {
  if (clear == DrawOptions::Clear::None) return;
  target.bind(true, true);
  // glClearBufferfv obeys the write masks, so a mask left off would keep old contents.
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const GLfloat depth = 1.0f;
  glClearBufferfv(GL_DEPTH, 0, &depth);
  if (target.hasDepthImage()) {
    const GLfloat far[4] = {std::numeric_limits<float>::infinity(), 0, 0, 0};
    glClearBufferfv(GL_COLOR, 1, far);
  }
  if (clear == DrawOptions::Clear::All && target.hasColor()) {
    const GLfloat color[4] = {background.r, background.g, background.b, background.a};
    glClearBufferfv(GL_COLOR, 0, color);
  }
}

GLuint Renderer::surfaceTexture(const DrawItem& item) { return m_textures.get(item.material.texture, TextureUse::Surface); }

void Renderer::drawItem(const DrawItem& item, bool flipRows, GLuint texture) {
  if (!item.mesh || item.mesh->indices.empty()) return;
  const GpuMesh& mesh = gpuMesh(item.mesh);
  const SurfaceMaterial& m = item.material;
  bool mirrors = false;
  const auto normals = normalMatrix(item.model, mirrors);
  // A mirroring model and flipped rows each reverse the winding, and together they cancel out, so
  // clockwise is the front only when exactly one applies.
  glFrontFace(mirrors != flipRows ? GL_CW : GL_CCW);
  gl::setMatrix(m_uniforms.model, item.model);
  glUniformMatrix3fv(m_uniforms.normalMatrix, 1, GL_TRUE, normals.data());
  glUniform2f(m_uniforms.tiling, m.tiling.x, m.tiling.y);
  glUniform4f(m_uniforms.color, m.color.r, m.color.g, m.color.b, m.color.a);
  glUniform1i(m_uniforms.lit, m.lit ? 1 : 0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindVertexArray(mesh.vertexArray.get());
  glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
}

void Renderer::draw(FrameTarget& target, const CameraView& camera, const Scene3D& scene, const DrawOptions& options) {
  std::erase_if(m_meshes, [](const auto& entry) { return entry.second.mesh.expired(); });
  m_textures.prune();
  clear(target, options.clear, options.background);

  CameraView view = camera;
  if (view.intrinsics.width != target.width() || view.intrinsics.height != target.height()) {
    view.intrinsics = view.intrinsics.scaledTo(target.width(), target.height());
  }
  const Matrix4x4 viewMatrix = view.viewMatrix();
  glUseProgram(m_program.get());
  gl::setMatrix(m_uniforms.view, viewMatrix);
  gl::setMatrix(m_uniforms.projection, view.projectionMatrix(options.flipRows));
  const Lighting& light = scene.lighting;
  const engine::Vec3 toLight = (-light.direction).normalized();
  glUniform3f(m_uniforms.toLight, toLight.x, toLight.y, toLight.z);
  setColor(m_uniforms.lightColor,
           {light.color.r * light.intensity, light.color.g * light.intensity, light.color.b * light.intensity, 1});
  setColor(m_uniforms.ambient, light.ambient);
  glUniform1i(m_uniforms.texture, 0);
  glActiveTexture(GL_TEXTURE0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  std::vector<const DrawItem*> blended;
  // Opaque surfaces grouped by texture, in the scene's order within a group: the software
  // rasteriser pays for a change of texture between draws several times what it pays for a
  // draw. Without colour nothing reads the textures, and sampling them would only cost time.
  std::vector<std::pair<GLuint, const DrawItem*>> opaque;
  for (const DrawItem& item : scene.items) {
    if (item.material.isBlended())
      blended.push_back(&item);
    else
      opaque.emplace_back(target.hasColor() ? surfaceTexture(item) : m_textures.white(), &item);
  }
  std::stable_sort(opaque.begin(), opaque.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  target.bind(true, true);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (const auto& [texture, item] : opaque) drawItem(*item, options.flipRows, texture);
  // A target without colour gets no blended items at all, so its depth comes from opaque surfaces
  // alone.
  if (!blended.empty() && target.hasColor()) {
    // An item's distance is that of its model origin, the translation column, so large or
    // interleaved items are ordered as wholes.
    auto depthOf = [&](const DrawItem* item) {
      return viewMatrix.multiplyPoint3x4({item->model(0, 3), item->model(1, 3), item->model(2, 3)}).z;
    };
    std::stable_sort(blended.begin(), blended.end(),
                     [&](const DrawItem* a, const DrawItem* b) { return depthOf(a) > depthOf(b); });
    target.bind(true, false);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Depth testing stays on, so opaque surfaces still hide blended ones, but blended ones leave
    // no depth that would hide later items.
    glDepthMask(GL_FALSE);
    for (const DrawItem* item : blended) drawItem(*item, options.flipRows, surfaceTexture(*item));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
  glFrontFace(GL_CCW);
  gl::check("drawing a scene");
}

}  // namespace render
