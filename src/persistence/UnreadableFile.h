#pragma once
// A progress file that this build cannot read may hold progress written under another key text.
// Before anything replaces it, a copy is kept beside it, so that nothing is lost for good; the
// game and `wreckroom save reset` follow this one rule.
#include <filesystem>

#include "platform/engine/FileSystem.h"

namespace persistence {

// Where the copy of an unreadable `file` is kept: `file` + ".unreadable".
std::filesystem::path unreadableCopyOf(const std::filesystem::path& file);

// Copies `file` to unreadableCopyOf(file), replacing an older copy, and returns the copy's path.
// Throws SaveError (kind File) when the copy cannot be made.
std::filesystem::path keepUnreadableFile(const std::filesystem::path& file,
                                         engine::FileSystem& fileSystem = engine::diskFileSystem());

}  // namespace persistence
