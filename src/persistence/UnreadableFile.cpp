/*
 * Copies a progress file to a sibling path and turns the engine's FileError into the SaveError
 * that callers catch.
 */
#include "persistence/UnreadableFile.h"

#include "persistence/SaveError.h"

namespace persistence {

std::filesystem::path unreadableCopyOf(const std::filesystem::path& file) {
  // Appended to the whole name: `saveFile.dat` becomes `saveFile.dat.unreadable`.
  return std::filesystem::path(file.string() + ".unreadable");
}

std::filesystem::path keepUnreadableFile(const std::filesystem::path& file, engine::FileSystem& fileSystem) {
  const std::filesystem::path copy = unreadableCopyOf(file);
  try {
    fileSystem.copyFile(file, copy);
  } catch (const engine::FileError& e) {
    throw SaveError(SaveError::Kind::File, e.what());
  }
  return copy;
}

}  // namespace persistence
