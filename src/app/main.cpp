// wreckroom: with no subcommand, the headless walk-through of the game flow; subcommands for
// the tools that other parts of the game bring.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/WalkThrough.h"
#include "app/commands/detect_command.h"
#include "app/commands/save_command.h"
#include "app/commands/scene_command.h"
#include "app/commands/sim_command.h"
#include "platform/engine/Files.h"

int main(int argc, char** argv) {
  CLI::App app{"wreckroom: wreck a diorama with a toy car"};
  std::string assetsDir = WRECKROOM_ASSETS_DIR;
  std::string dataDir;
  app.add_option("--assets", assetsDir, "Folder of scenes, templates and shared assets")->check(CLI::ExistingDirectory);
  app.add_option("--data-dir", dataDir, "Persistent data folder (created when needed)");
  app.fallthrough();  // the options above may also follow a subcommand
  const auto persistentDataDir = [&dataDir] {
    return dataDir.empty() ? engine::Files::defaultPersistentDataPath() : std::filesystem::path(dataDir);
  };

  // Subcommands.
  commands::registerSaveCommand(app, persistentDataDir);
  commands::registerDetectCommand(app);
  commands::registerSceneCommand(
      app, [&assetsDir] { return std::filesystem::path(assetsDir); }, persistentDataDir);
  commands::registerSimCommand(app, [&assetsDir] { return std::filesystem::path(assetsDir); });

  app.require_subcommand(0, 1);
  CLI11_PARSE(app, argc, argv);
  if (!app.get_subcommands().empty()) return 0;
  return wreckroom::printWalkThrough({.assetsDir = assetsDir, .persistentDataDir = persistentDataDir()}, std::cout,
                                     std::cerr);
}
