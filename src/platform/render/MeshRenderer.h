#pragma once
// Engine components of the 3D scene: mesh renderers and the directional light, and the scene
// of a runtime as the renderer draws it.
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/SurfaceMaterial.h"

namespace render {

// Draws a mesh (one shape or a group) at its scene object's pose. Parts without a material of
// their own use `material`.
class MeshRenderer : public engine::Component {
 public:
  MeshDescription mesh;
  SurfaceMaterial material;

  // Appends one item per part, at the object's current world pose.
  void appendDrawItems(std::vector<DrawItem>& out) const;

 private:
  // Meshes of `mesh` as last built, rebuilt when the description changes.
  mutable MeshDescription m_builtFrom;
  mutable std::vector<Mesh> m_built;
};

// The scene's directional light: it shines along its object's +Z. `ambient` lights every lit
// surface from all sides.
class Light : public engine::Component {
 public:
  engine::Color color{1, 1, 1, 1};
  float intensity = 0.75f;
  engine::Color ambient{0.4f, 0.4f, 0.4f, 1};

  Lighting lighting() const;
};

// The object's frame to world, through its parents' local poses.
Matrix4x4 localToWorld(const engine::Transform& transform);

// Every active, enabled mesh renderer of the runtime, lit by its first active, enabled light
// (or the default light when there is none).
Scene3D collectScene(engine::Runtime& runtime);

}  // namespace render
