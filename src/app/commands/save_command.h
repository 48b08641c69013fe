#pragma once
// `wreckroom save show [FILE] | write FILE JSON | reset`: the player's progress file from the
// command line. `write` takes a whole record (every field, no other member) at level 1 or
// above; `reset` keeps a file it cannot read as the game does (UnreadableFile.h) before it
// writes level 1. Failures print a message to `err` and end the parse with CLI::RuntimeError
// (exit code 1), which CLI::App::exit returns without printing anything more; a missing or
// unknown verb is a CLI::ParseError whose message names the word.
#include <filesystem>
#include <functional>
#include <iostream>

#include "platform/engine/FileSystem.h"

namespace CLI {
class App;
}

namespace commands {

// `persistentDataDir` is asked when a subcommand runs, after the whole command line is parsed,
// so it can honour an option given anywhere on it. `out`, `err` and `fileSystem` must outlive
// `app`.
void registerSaveCommand(CLI::App& app, std::function<std::filesystem::path()> persistentDataDir,
                         std::ostream& out = std::cout, std::ostream& err = std::cerr,
                         engine::FileSystem& fileSystem = engine::diskFileSystem());

}  // namespace commands
