/*
 * Turns touches into blocks on the grid. A palette button hands its template to BuildObject, which
 * sets placingNew; the next touch that reaches the building surface creates the block and clears
 * the flag. From then on placedObject is the block that touches move and that turning and removing
 * act on.
 */
#include "editor/EditorPlacing.h"

#include "editor/GridSnap.h"
#include "platform/destruction/Connectivity.h"
#include "platform/engine/SceneData.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

namespace wreckroom {

namespace {

void setMaterial(engine::SceneObject& block, const render::SurfaceMaterial& material) {
  if (auto* mesh = block.getComponentInChildren<render::MeshRenderer>()) mesh->material = material;
}

// The first of its kind on the block or below it, hidden parts included (a broken version waits
// switched off).
template <class T>
void removeFirst(engine::SceneObject& block) {
  if (T* part = block.getComponentInChildren<T>(true)) part->destroy();
}

}  // namespace

void EditorPlacing::BuildObject(const engine::Template& gameobject) {
  placingNew = true;
  // The earlier block loses its selection look here but stays placedObject until the new one is
  // created, so turning and removing still act on it.
  if (placedObject) setMaterial(placedObject.get(), MatNormal);
  // Only the address is kept, so the template must outlive the choice.
  m_PlacedPrefab.value = &gameobject;
}

void EditorPlacing::RotatePlaced(int rotation) {
  if (placedObject) placedObject->transform().rotate({0, static_cast<float>(rotation), 0});
}

void EditorPlacing::RemoveSelect() {
  if (placedObject) placedObject->destroy();
}

void EditorPlacing::update() {
  const engine::Input& input = runtime().input();
  if (!m_PlacedPrefab || input.touchCount() == 0) return;
  log().write(kTouchLog);
  const engine::Vec2 pointer = input.pointerPosition();
  // Without this test, a tap on a control could also place or move a block lying behind it.
  if (runtime().system<ui::EventSystem>().elementAt(pointer)) return;
  render::Camera* camera = render::Camera::main(runtime());
  if (!camera) return;
  const render::Ray ray = camera->screenPointToRay({pointer.x, pointer.y, 0});
  physics::RaycastHit hit;
  if (!physics::raycast(runtime(), ray.origin, ray.direction, hit, std::numeric_limits<float>::infinity(), layerMask))
    return;
  // A hit at (2.4, 0.1, -1.6) gives (2, 0, -2).
  const engine::Vec3 at = snapToGrid(hit.point);
  if (placingNew)
    createBlock(at);
  else if (placedObject)
    placedObject->transform().setPosition(at);
}

void EditorPlacing::createBlock(engine::Vec3 at) {
  engine::SceneObject& block =
      runtime().instantiate(*m_PlacedPrefab.value, at, engine::Quat::identity(), placedParent.getOrNull());
  // The counter rises before it is used and never falls, so the first block of a template named
  // tree is tree_1, and a removed block's number is not given out again.
  block.setName(m_PlacedPrefab.value->name() + "_" + std::to_string(++m_blocksMade));
  placedObject = &block;
  setMaterial(block, MatSelection);
  removeFirst<destruction::Connectivity>(block);
  removeFirst<physics::Rigidbody>(block);
  // Cleared so that a finger still down on the next frame drags this block instead of creating
  // another one.
  placingNew = false;
  if (editorUI) editorUI->resetButtons();
}

void EditorBlockButton::awake() {
  if (auto* button = object().getComponent<ui::Button>())
    m_click = button->onClick.addListener([this] { choose(); });
  else
    warning("no button on the same object");
  if (!block) warning("no block template");
}

void EditorBlockButton::choose() {
  if (!block) return;
  if (auto* placing = runtime().findObjectOfType<EditorPlacing>()) placing->BuildObject(*block.value);
  if (auto* palette = runtime().findObjectOfType<EditorUI>()) palette->ChangeImg(object());
}

}  // namespace wreckroom
