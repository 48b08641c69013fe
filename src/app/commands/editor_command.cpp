/*
 * Registers `editor export` and translates its command line into EditorBuildOptions. When the
 * subcommand runs, the callback asks for the folders, parses the block texts, has
 * buildAndExportLevel build and write the level, and reports the outcome on `out` or `err`.
 */
#include "app/commands/editor_command.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/EditorBuild.h"

namespace commands {

void registerEditorCommand(CLI::App& app, std::function<std::filesystem::path()> assetsDir,
                           std::function<std::filesystem::path()> persistentDataDir, std::ostream& out,
                           std::ostream& err) {
  struct Args {
    std::string file, name = "EditorLevel", room = "living_room";
    std::vector<std::string> blocks;
  };
  auto args = std::make_shared<Args>();
  CLI::App* editor = app.add_subcommand("editor", "The level editor, headless");
  // A bare `editor` does nothing by itself, so the parse insists on one subcommand.
  editor->require_subcommand(1);
  CLI::App* exportLevel =
      editor->add_subcommand("export", "Build a diorama in the editor and write it as a level file");
  exportLevel->add_option("FILE", args->file, "The level file to write")->required();
  exportLevel->add_option("--block", args->blocks, "A block to put down: NAME@X,Z or NAME@X,Z@TURN (repeatable)");
  exportLevel->add_option("--name", args->name, "The level's template name");
  exportLevel->add_option("--room", args->room, "Simulated room the editor runs in");
  // Copies the shared arguments and both folder sources, since it runs after this function has
  // returned; the streams are held by reference.
  exportLevel->callback([=, &out, &err] {
    wreckroom::EditorBuildOptions options;
    options.assetsDir = assetsDir();
    options.persistentDataDir = persistentDataDir();
    options.room = args->room;
    options.levelName = args->name;
    options.file = args->file;
    if (!args->blocks.empty()) {
      // The options start out holding the default diorama. The first --block replaces it as a
      // whole, and without one it stays untouched.
      options.blocks.clear();
      try {
        // A block text that cannot be parsed ends the command here, before anything is built or
        // written.
        for (const std::string& b : args->blocks) options.blocks.push_back(wreckroom::parseEditorBlock(b));
      } catch (const std::invalid_argument& e) {
        err << "wreckroom editor export: " << e.what() << '\n';
        throw CLI::RuntimeError(1);
      }
    }
    const wreckroom::EditorBuildResult result = wreckroom::buildAndExportLevel(options);
    if (!result.written) {
      err << "wreckroom editor export: " << result.failure << '\n';
      throw CLI::RuntimeError(1);
    }
    out << "Exported the level '" << args->name << "' with " << result.blocksPlaced << " blocks to " << args->file
        << '\n';
  });
}

}  // namespace commands
