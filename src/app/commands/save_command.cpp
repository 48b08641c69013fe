#include "app/commands/save_command.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <stdexcept>
#include <string>

#include "persistence/SaveUtility.h"
#include "persistence/UnlockStates.h"
#include "persistence/UnreadableFile.h"
#include "persistence/Utf.h"

namespace commands {

namespace {

using persistence::SaveError;
using persistence::SaveUtility;
using persistence::unlockStates;

constexpr const char* kVerbs = "show, write or reset";

struct SaveArgs {
  std::string strayWord;  // a word after `save` that is none of its verbs
  std::string showFile;
  std::string writeFile;
  std::string writeJson;
};

// The help of `save` itself names the verbs with their arguments and hides the word that only
// catches a wrong verb; its verbs' help is left as it is.
class SaveFormatter : public CLI::Formatter {
 public:
  explicit SaveFormatter(const CLI::App* save) : m_save(save) {}
  std::string make_usage(const CLI::App* app, std::string name) const override {
    if (app != m_save) return CLI::Formatter::make_usage(app, std::move(name));
    return "Usage: " + name + " show [FILE] | write FILE JSON | reset\n";
  }
  std::string make_positionals(const CLI::App* app) const override {
    return app == m_save ? std::string() : CLI::Formatter::make_positionals(app);
  }
  // The hidden word's group already leaves an empty line before the verbs.
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
    std::string verbs = CLI::Formatter::make_subcommands(app, mode);
    if (app == m_save && verbs.starts_with('\n')) verbs.erase(0, 1);
    return verbs;
  }

 private:
  const CLI::App* m_save;
};

// Runs one verb; any failure becomes a message naming the file and exit code 1.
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

// A record typed in by hand: all of its fields and nothing else, at a level the game can play.
unlockStates progressRecordOf(const std::string& json) {
  const auto record = SaveUtility::DeserializeCompleteJSON<unlockStates>(persistence::utf8ToUtf16(json));
  if (record.highestUnlockedLevel < 1) {
    throw std::invalid_argument("highestUnlockedLevel is " + std::to_string(record.highestUnlockedLevel) +
                                ", but levels count from 1");
  }
  return record;
}

}  // namespace

void registerSaveCommand(CLI::App& app, std::function<std::filesystem::path()> persistentDataDir,
                         std::ostream& out, std::ostream& err, engine::FileSystem& fileSystem) {
  auto args = std::make_shared<SaveArgs>();

  CLI::App* save = app.add_subcommand("save", "Show, write or reset an encrypted save file");
  save->formatter(std::make_shared<SaveFormatter>(save));
  // Caught here rather than by a required verb, so that the message can name the word.
  save->add_option("VERB", args->strayWord)->group("");
  save->parse_complete_callback([save, args] {
    const std::string& word = args->strayWord;
    if (save->get_subcommands().empty()) {
      throw CLI::ParseError(word.empty() ? std::string("wreckroom save: say what to do: ") + kVerbs
                                         : "wreckroom save: '" + word + "' is not a verb of save; use " + kVerbs,
                            CLI::ExitCodes::RequiredError);
    }
    if (!word.empty()) {
      throw CLI::ParseError("wreckroom save " + save->get_subcommands().front()->get_name() +
                                ": unexpected argument '" + word + "'",
                            CLI::ExitCodes::ExtrasError);
    }
  });

  CLI::App* show = save->add_subcommand("show", "Print the decrypted record of a save file");
  show->add_option("FILE", args->showFile, "Save file (default: the player's progress file)");
  show->callback([args, persistentDataDir, &out, &err, &fileSystem] {
    const std::filesystem::path file = args->showFile.empty()
                                           ? persistentDataDir() / persistence::kProgressFileName
                                           : std::filesystem::path(args->showFile);
    run(err, "show", file, [&] {
      out << jsonOf(SaveUtility::ReadDecryptDeserialize<unlockStates>(file, fileSystem)) << '\n';
    });
  });

  CLI::App* write = save->add_subcommand("write", "Write a progress record as a save file");
  write->add_option("FILE", args->writeFile, "Save file to create or replace")->required();
  write->add_option("JSON", args->writeJson, R"(The whole record, e.g. {"highestUnlockedLevel":5})")->required();
  write->callback([args, &out, &err, &fileSystem] {
    const std::filesystem::path file = args->writeFile;
    run(err, "write", file, [&] {
      const unlockStates record = progressRecordOf(args->writeJson);
      SaveUtility::SerializeEncriptWriteToFile(file, record, fileSystem);
      out << "wrote " << jsonOf(record) << " to '" << file.string() << "'\n";
    });
  });

  CLI::App* reset = save->add_subcommand("reset", "Set the player's progress back to level 1");
  reset->callback([persistentDataDir, &out, &err, &fileSystem] {
    const std::filesystem::path folder = persistentDataDir();
    const std::filesystem::path file = folder / persistence::kProgressFileName;
    run(err, "reset", file, [&] {
      fileSystem.createFolders(folder);
      // The game's rule: a file that cannot be read is kept aside before it is replaced; when
      // that fails, nothing is reset.
      if (SaveUtility::doesFileExist(file, fileSystem)) {
        try {
          SaveUtility::ReadDecryptDeserialize<unlockStates>(file, fileSystem);
        } catch (const SaveError& e) {
          const std::filesystem::path kept = persistence::keepUnreadableFile(file, fileSystem);
          out << "'" << file.string() << "' could not be read (" << e.what() << "); kept it as '" << kept.string()
              << "'\n";
        }
      }
      SaveUtility::SerializeEncriptWriteToFile(file, unlockStates{1}, fileSystem);
      out << "progress reset to 1 in '" << file.string() << "'\n";
    });
  });
}

}  // namespace commands
