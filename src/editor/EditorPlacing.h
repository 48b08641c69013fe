#pragma once
// Puts blocks down on the building surface by touch: after a block was chosen the next touch that
// is not on the UI creates it at the touched grid point, with no turn; later touches drag it from
// grid point to grid point until another block is chosen. Placed blocks stand still: their
// breakable structure and their body are taken off (a level written from them gets both back
// from their templates).
#include <limits>

#include "editor/EditorUI.h"
#include "platform/engine/Engine.h"
#include "platform/render/SurfaceMaterial.h"

namespace wreckroom {

class EditorPlacing : public engine::Component {
 public:
  static constexpr const char* kTouchLog = "touching smartphone with finger";

  engine::TemplateRef m_PlacedPrefab;  // the chosen block; touches do nothing while none is
  engine::Ref<engine::SceneObject> placedObject;
  bool placingNew = false;
  render::SurfaceMaterial MatSelection, MatNormal;  // scene data
  engine::Ref<EditorUI> editorUI;                   // scene data
  int layerMask = 0;                                // scene data: the building surface's layers
  // Scene data: where new blocks go (the building area's block container); none: the scene's root.
  engine::Ref<engine::SceneObject> placedParent;

  void BuildObject(const engine::Template& gameobject);
  // Degrees about the selected block's own up axis.
  void RotatePlaced(int rotation);
  void RemoveSelect();

 protected:
  void update() override;

 private:
  void createBlock(engine::Vec3 at);
  // Blocks are named after their template and a running number, so every placed block has a
  // name of its own (written levels refer to their zombies by name).
  int m_blocksMade = 0;
};

// A block button of the palette: a click chooses its block in the scene's EditorPlacing and
// highlights the button in the EditorUI.
class EditorBlockButton : public engine::Component {
 public:
  engine::TemplateRef block;  // scene data

  void choose();

 protected:
  void awake() override;

 private:
  engine::ScopedSubscription m_click;
};

}  // namespace wreckroom
