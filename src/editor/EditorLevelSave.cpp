/*
 * Turns one call of save into a level template and then a file, and reports the outcome both to
 * the log and on the panel.
 */
#include "editor/EditorLevelSave.h"

#include "editor/LevelExport.h"

namespace wreckroom {

std::filesystem::path EditorLevelSave::levelFile() const {
  const std::filesystem::path folder =
      saveFolder.empty() ? runtime().files().persistentDataFolder() / kLevelsFolder : std::filesystem::path(saveFolder);
  return folder / (levelName + ".json");
}

void EditorLevelSave::save() {
  if (!blocks) {
    report("The level could not be saved: the editor has no building area", true);
    return;
  }
  const std::filesystem::path file = levelFile();
  try {
    // The template is built before the file is written, so an incomplete level leaves an earlier
    // save untouched.
    writeLevelFile(runtime(), levelTemplateFrom(runtime(), blocks.get(), levelName), file);
  } catch (const LevelIncomplete& e) {
    // Its text is already a whole sentence for the player, so it goes out without the prefix the
    // other exceptions get.
    report(e.what(), true);
    return;
  } catch (const std::exception& e) {
    report(std::string("The level could not be saved: ") + e.what() + ". The blocks stay as they are", true);
    return;
  }
  report("Saved the level to " + file.string(), false);
}

void EditorLevelSave::report(const std::string& line, bool failed) {
  if (failed)
    log().warning(line);
  else
    log().write(line);
  if (statusText) statusText->text = line;
}

}  // namespace wreckroom
