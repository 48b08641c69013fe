/*
 * Describes the level editor's five components to the engine's type registry. A single
 * registerModule call names the module and hands over a callback, which receives the registry and
 * adds the components one after another. Each is registered under its class name, with chosen
 * members tied by pointer to a text name.
 */
#include "editor/Registration.h"

#include "editor/EditorLevelSave.h"
#include "editor/EditorPlacing.h"
#include "editor/EditorUI.h"
#include "editor/MAOP_Editor.h"
#include "platform/engine/Types.h"
#include "platform/render/RenderFields.h"

namespace wreckroom {

// The text names stand apart from the member pointers. Renaming a member in C++ forces a change to
// its pointer here, but the compiler does not compare the string with it, so data that relies on
// the old name depends on the string staying as it is.
void registerEditorComponents() {
  engine::types().registerModule("editor", [](engine::TypeRegistry& t) {
    t.component<MAOP_Editor>("MAOP_Editor")
        .field("m_Content", &MAOP_Editor::m_Content)
        .field("m_Rotation", &MAOP_Editor::m_Rotation);
    // RotatePlaced and RemoveSelect are bound as methods, apart from the fields, so they can be
    // reached by name.
    t.component<EditorPlacing>("EditorPlacing")
        .field("MatSelection", &EditorPlacing::MatSelection)
        .field("MatNormal", &EditorPlacing::MatNormal)
        .field("editorUI", &EditorPlacing::editorUI)
        .field("layerMask", &EditorPlacing::layerMask)
        .field("placedParent", &EditorPlacing::placedParent)
        .method("RotatePlaced", &EditorPlacing::RotatePlaced)
        .method("RemoveSelect", &EditorPlacing::RemoveSelect);
    t.component<EditorBlockButton>("EditorBlockButton").field("block", &EditorBlockButton::block);
    t.component<EditorUI>("EditorUI")
        .field("btn_catBlocks", &EditorUI::btn_catBlocks)
        .field("btn_catDeco", &EditorUI::btn_catDeco)
        .field("catBlocks", &EditorUI::catBlocks)
        .field("catDeco", &EditorUI::catDeco)
        .field("catBomb", &EditorUI::catBomb)
        .field("catMisc", &EditorUI::catMisc)
        .field("sprite1", &EditorUI::sprite1)
        .field("sprite2", &EditorUI::sprite2)
        .field("sprite3", &EditorUI::sprite3)
        .field("sprite1a", &EditorUI::sprite1a)
        .field("sprite2a", &EditorUI::sprite2a)
        .field("sprite3a", &EditorUI::sprite3a)
        .field("publishPanel", &EditorUI::publishPanel)
        .method("resetButtons", &EditorUI::resetButtons)
        .method("togglePublishPanel", &EditorUI::togglePublishPanel)
        .method("switchCategory", &EditorUI::switchCategory);
    // A member left out of these chains has no name in the registry.
    t.component<EditorLevelSave>("EditorLevelSave")
        .field("blocks", &EditorLevelSave::blocks)
        .field("levelName", &EditorLevelSave::levelName)
        .field("saveFolder", &EditorLevelSave::saveFolder)
        .field("statusText", &EditorLevelSave::statusText)
        .method("save", &EditorLevelSave::save);
  });
}

}  // namespace wreckroom
