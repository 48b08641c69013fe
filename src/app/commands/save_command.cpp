#include "app/commands/save_command.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "persistence/SaveUtility.h"
#include "persistence/UnlockStates.h"
#include "persistence/Utf.h"

namespace commands {

namespace {

using persistence::SaveUtility;
using persistence::unlockStates;

struct SaveArgs {
  std::string showFile;
  std::string writeFile;
  std::string writeJson;
};

// Runs one subcommand; any failure becomes a message naming the file and exit code 1.
template <class F>
void run(std::ostream& err, const std::string& verb, const std::filesystem::path& file, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    err << "wreckroom save " << verb << ": '" << file.string() << "': " << e.what() << '\n';
    throw CLI::RuntimeError(1);
  }
}

std::string jsonOf(const unlockStates& record) {
  return persistence::utf16ToUtf8(SaveUtility::SerializeJSON(record));
}

}  // namespace

void registerSaveCommand(CLI::App& app, std::function<std::filesystem::path()> persistentDataDir,
                         std::ostream& out, std::ostream& err) {
  auto args = std::make_shared<SaveArgs>();
  const auto progressFile = [persistentDataDir] {
    return persistentDataDir() / persistence::kProgressFileName;
  };

  CLI::App* save = app.add_subcommand("save", "Show, write or reset an encrypted save file");
  save->require_subcommand(1);

  CLI::App* show = save->add_subcommand("show", "Print the decrypted record of a save file");
  show->add_option("FILE", args->showFile, "Save file (default: the player's progress file)");
  show->callback([args, progressFile, &out, &err] {
    const std::filesystem::path file = args->showFile.empty() ? progressFile() : std::filesystem::path(args->showFile);
    run(err, "show", file, [&] {
      out << jsonOf(SaveUtility::ReadDecryptDeserialize<unlockStates>(file)) << '\n';
    });
  });

  CLI::App* write = save->add_subcommand("write", "Write a progress record as a save file");
  write->add_option("FILE", args->writeFile, "Save file to create or replace")->required();
  write->add_option("JSON", args->writeJson, R"(The record, e.g. {"highestUnlockedLevel":5})")->required();
  write->callback([args, &out, &err] {
    const std::filesystem::path file = args->writeFile;
    run(err, "write", file, [&] {
      const auto record =
          SaveUtility::DeserializeJSON<unlockStates>(persistence::utf8ToUtf16(args->writeJson));
      SaveUtility::SerializeEncriptWriteToFile(file, record);
      // The record as written: a misspelt member shows up here as a field left at 0.
      out << "wrote " << jsonOf(record) << " to '" << file.string() << "'\n";
    });
  });

  CLI::App* reset = save->add_subcommand("reset", "Set the player's progress back to level 1");
  reset->callback([progressFile, &out, &err] {
    const std::filesystem::path file = progressFile();
    run(err, "reset", file, [&] {
      std::error_code ec;
      std::filesystem::create_directories(file.parent_path(), ec);  // a failure shows in the write
      SaveUtility::SerializeEncriptWriteToFile(file, unlockStates{1});
      out << "progress reset to 1 in '" << file.string() << "'\n";
    });
  });
}

}  // namespace commands
