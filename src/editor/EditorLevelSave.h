#pragma once
// The publish panel's save: writes what stands on the building area as a level file that the
// game can play (`wreckroom play --autoplay --level-file FILE`). It says on the panel what became of it; a level
// that is not complete or a folder that cannot be written leaves the blocks as they are.
#include <filesystem>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

class EditorLevelSave : public engine::Component {
 public:
  // Where levels go when the scene data names no folder: this folder of the persistent data.
  static constexpr const char* kLevelsFolder = "levels";

  engine::Ref<engine::SceneObject> blocks;  // scene data: the placed blocks' container
  std::string levelName = "EditorLevel";    // scene data: the template's name and the file's
  std::string saveFolder;                   // scene data; empty: the persistent data's "levels"
  engine::Ref<ui::Text> statusText;         // scene data: what the last save did

  // Bound to the panel's save button.
  void save();
  std::filesystem::path levelFile() const;

 private:
  void report(const std::string& line, bool failed);
};

}  // namespace wreckroom
