#pragma once

namespace wreckroom {

// The level editor's components (library wr_editor).
void registerEditorComponents();

}  // namespace wreckroom
