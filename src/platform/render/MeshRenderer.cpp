/*
 * Turns the mesh renderers of a runtime into a flat list of draw items. collectScene asks each
 * active renderer for its items, and appendDrawItems pairs cached meshes with a pose that
 * localToWorld builds up the parent chain.
 */
#include "platform/render/MeshRenderer.h"

namespace render {

void MeshRenderer::appendDrawItems(std::vector<DrawItem>& out) const {
  // `mesh` is public and may change between frames, so it is compared by value. m_built runs
  // parallel to mesh.parts, since the loop below indexes both.
  if (!(m_builtFrom == mesh) || m_built.size() != mesh.parts.size()) {
    std::vector<Mesh> built;
    for (const MeshPart& part : mesh.parts) built.push_back(sharedMesh(part.shape));
    m_built = std::move(built);
    m_builtFrom = mesh;
  }
  const Matrix4x4 world = localToWorld(transform());
  for (std::size_t i = 0; i < mesh.parts.size(); ++i) {
    const MeshPart& part = mesh.parts[i];
    out.push_back({m_built[i], world * Matrix4x4::TRS(part.position, part.rotation, part.scale),
                   part.material ? *part.material : material});
  }
}

Lighting Light::lighting() const { return {transform().forward(), color, intensity, ambient}; }

Matrix4x4 localToWorld(const engine::Transform& transform) {
  const Matrix4x4 local = Matrix4x4::TRS(transform.localPosition(), transform.localRotation(), transform.localScale());
  const engine::Transform* parent = transform.parent();
  // The parent's matrix stands on the left, so the local pose applies first.
  return parent ? localToWorld(*parent) * local : local;
}

Scene3D collectScene(engine::Runtime& runtime) {
  Scene3D scene;
  for (const MeshRenderer* r : runtime.findObjectsOfType<MeshRenderer>())
    if (r->isActiveAndEnabled()) r->appendDrawItems(scene.items);
  for (const Light* light : runtime.findObjectsOfType<Light>()) {
    if (!light->isActiveAndEnabled()) continue;
    scene.lighting = light->lighting();
    break;
  }
  return scene;
}

}  // namespace render
