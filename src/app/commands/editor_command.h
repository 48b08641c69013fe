#pragma once
// `wreckroom editor export FILE [--block NAME@X,Z[@TURN]]... [--name LEVEL] [--room NAME]`:
// builds a diorama headless in the level editor scene, in a simulated room, as a player would
// (the building area put down on the first plane found, then each block chosen and put down by a
// touch, and turned), and writes it to FILE as a level template that `wreckroom play --level-file FILE`
// adds to the level catalogue. Without --block it builds the default diorama (a play field, a
// start zone, three zombies and walls). X and Z are centimetres on the building area, TURN
// degrees. A diorama without a zombie or a start zone is refused. Failures print a message to
// `err` and end the parse with CLI::RuntimeError (exit code 1).
#include <filesystem>
#include <functional>
#include <iostream>

namespace CLI {
class App;
}

namespace commands {

// The folders are asked for when the subcommand runs. `out` and `err` must outlive `app`.
void registerEditorCommand(CLI::App& app, std::function<std::filesystem::path()> assetsDir,
                           std::function<std::filesystem::path()> persistentDataDir, std::ostream& out = std::cout,
                           std::ostream& err = std::cerr);

}  // namespace commands
