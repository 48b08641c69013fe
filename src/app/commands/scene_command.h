#pragma once
// `wreckroom scene NAME [--frames N]`: loads one scene headless (the save-file self-tests, the
// environment check, …), runs it for a number of frames and prints the log it produced. It exits
// with 1 when the scene could not be loaded or logged an error.
#include <filesystem>
#include <functional>
#include <iostream>

#include "platform/services/ServiceSettings.h"

namespace CLI {
class App;
}

namespace commands {

// The folders and settings are asked for when the subcommand runs, after the whole command line
// is parsed.
void registerSceneCommand(CLI::App& app, std::function<std::filesystem::path()> assetsDir,
                          std::function<std::filesystem::path()> persistentDataDir,
                          std::function<services::ServiceSettings()> serviceSettings, std::ostream& out = std::cout,
                          std::ostream& err = std::cerr);

}  // namespace commands
