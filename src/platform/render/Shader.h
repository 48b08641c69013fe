#pragma once
// Shaders are C++ code registered under a name; a material is a shader with its property
// values, set by property identifier.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/RenderMath.h"
#include "platform/render/Texture.h"

namespace render {

class Material;

// What one pass of a full-target draw gets: the picture being drawn (its main texture), a band
// of the target's rows (RGBA, bottom row first, from row `firstRow` of `height`) and the
// material's properties. A draw runs its bands at the same time on worker threads, so a pass
// writes only its band, must not throw, and must be safe to run concurrently.
struct PassTarget {
  std::span<Color32> pixels;
  int width;
  int height;
  int firstRow;
  int rows() const { return static_cast<int>(pixels.size()) / width; }
};
using ShaderPass = std::function<void(const Texture& source, const PassTarget& target, const Material& material)>;

class Shader {
 public:
  // Registers a shader, or gives a registered one new passes (materials made from it follow).
  static const Shader& add(std::string name, std::vector<ShaderPass> passes);
  // None when no shader has that name.
  static const Shader* find(std::string_view name);
  // The same identifier for the same name, for the whole run.
  static int propertyToID(std::string_view name);

  const std::string& name() const { return m_name; }
  int passCount() const { return static_cast<int>(m_passes.size()); }
  const ShaderPass& pass(int index) const { return m_passes.at(static_cast<std::size_t>(index)); }

  Shader(std::string name, std::vector<ShaderPass> passes) : m_name(std::move(name)), m_passes(std::move(passes)) {}

 private:
  std::string m_name;
  std::vector<ShaderPass> m_passes;
};

class Material {
 public:
  // Fails when `shader` is none.
  explicit Material(const Shader* shader);

  const Shader& shader() const { return *m_shader; }

  void setMatrix(int id, const Matrix4x4& value);
  void setVector(int id, Vec4 value);
  // Properties never set read as the identity matrix and the zero vector.
  Matrix4x4 getMatrix(int id) const;
  Vec4 getVector(int id) const;

 private:
  const Shader* m_shader;
  std::vector<std::pair<int, Matrix4x4>> m_matrices;
  std::vector<std::pair<int, Vec4>> m_vectors;
};

// Draws `source` through `material`'s pass `pass` over the whole of `target`, creating the
// target if it was released.
void blit(const Texture& source, RenderTexture& target, const Material& material, int pass = 0);

}  // namespace render
