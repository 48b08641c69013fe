#pragma once
// A diorama built in the editor, written as a level template in the format the level catalogue
// reads: a root tagged "Level" with the round's components (the zombies to knock down, the tries,
// the destruction score), the start zones under "StartPosition", and every other block as placed.
// Blocks are written as instances of their templates, so what placing took off them (their
// breakable structure, their body, the selection's look) comes back when the level is built.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Types.h"

namespace wreckroom {

// A diorama that is not yet a level: what it lacks, in a sentence for the player.
class LevelIncomplete : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The tries an exported level grants beyond the first push: none, so the destruction score's
// timer ends the level after its push (with no breakable cluster to knock down, a level with
// tries left is never won that way).
inline constexpr int kExportedLevelTries = 0;

// The level template of the blocks below `blocks` (their poses relative to it). Throws
// LevelIncomplete when there is no zombie (a block whose root carries a Target) or no start
// zone (a block whose root is tagged "Startposition"), and engine::EngineError for blocks the
// scene writer cannot write.
engine::Json levelTemplateFrom(engine::Runtime& runtime, engine::SceneObject& blocks, const std::string& levelName);

// Writes the template to `file` atomically, creating its folder when needed; throws
// engine::FileError, naming the file or folder and the system's reason, when that fails.
void writeLevelFile(engine::Runtime& runtime, const engine::Json& level, const std::filesystem::path& file);

// A level file given at start-up, read and added to the game's templates under the name it
// carries; throws engine::EngineError when it cannot be read, is not a level template or names a
// template that exists already. The level catalogue lists the added levels after its own.
const engine::Template& addLevelFile(engine::Runtime& runtime, const std::filesystem::path& file);

}  // namespace wreckroom
