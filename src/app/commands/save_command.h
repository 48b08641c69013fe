#pragma once
// `wreckroom save show [FILE] | write FILE JSON | reset`: the player's progress file from the
// command line. Failures print a message to `err` and end the parse with CLI::RuntimeError
// (exit code 1), which CLI::App::exit returns without printing anything more.
#include <filesystem>
#include <functional>
#include <iostream>

namespace CLI {
class App;
}

namespace commands {

// `persistentDataDir` is asked when a subcommand runs, after the whole command line is parsed,
// so it can honour an option given anywhere on it. `out` and `err` must outlive `app`.
void registerSaveCommand(CLI::App& app, std::function<std::filesystem::path()> persistentDataDir,
                         std::ostream& out = std::cout, std::ostream& err = std::cerr);

}  // namespace commands
