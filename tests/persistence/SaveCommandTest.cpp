/*
 * Runs the `save` command in-process through the CLI11 parser and judges it by exit code, captured
 * text and the files it leaves behind. Each run builds a new app, hands it the current `dataDir`
 * and collects the output in two string streams that the next run clears, so what a run printed
 * must be checked before the following one. Files are read back through SaveUtility or as raw
 * bytes, not only through the command's own `show`. Failing disks are passed in per run, while the
 * expectations on file contents look at the real temporary folder.
 */
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <sstream>

#include "SaveTestSupport.h"
#include "app/commands/save_command.h"
#include "persistence/SaveUtility.h"
#include "persistence/UnlockStates.h"

namespace persistence {
namespace {

class SaveCommand : public ::testing::Test {
 protected:
  // Runs `wreckroom <args>` on `disk` and returns its exit code.
  int run(std::vector<std::string> args, engine::FileSystem& disk = engine::diskFileSystem()) {
    // Both streams start empty on each run, so an expectation sees the text of the last run only.
    out.str("");
    err.str("");
    CLI::App app("wreckroom");
    app.fallthrough();  // as on the app's command line
    commands::registerSaveCommand(app, [this] { return dataDir; }, out, err, disk);
    // The parser takes argv[0] as the program name and skips it. The insertion has to come before
    // the pointers are collected, since it moves the strings that `argv` points into.
    args.insert(args.begin(), "wreckroom");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    try {
      app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
      // `exit` writes the error's message to one of the two streams and returns its exit code. A
      // call for help arrives here as well, with code 0.
      return app.exit(e, out, err);
    }
    return 0;
  }
  bool errSays(const std::string& text) const { return err.str().find(text) != std::string::npos; }

  // Declared first because the two paths below are initialised from it, and members are
  // initialised in declaration order.
  TempFolder data;
  // Not const: tests point it at folders that are missing or cannot be created before they call
  // `run`.
  std::filesystem::path dataDir = data.path();
  const std::filesystem::path progress = data / "saveFile.dat";
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(SaveCommand, WritesShowsAndResets) {
  const std::string other = (data / "other.dat").string();
  ASSERT_EQ(run({"save", "write", other, R"({"highestUnlockedLevel":12})"}), 0) << err.str();
  EXPECT_EQ(out.str(), "wrote {\"highestUnlockedLevel\":12} to '" + other + "'\n");
  // Reading the file without the command shows that `write` stored a real save file, not just
  // something that `show` can echo.
  EXPECT_EQ(SaveUtility::ReadDecryptDeserialize<unlockStates>(other), unlockStates{12});
  ASSERT_EQ(run({"save", "show", other}), 0) << err.str();
  EXPECT_EQ(out.str(), "{\"highestUnlockedLevel\":12}\n");

  // `progress` is `saveFile.dat` in `dataDir`, the path that `show` and `reset` use when no file
  // is named.
  ASSERT_EQ(run({"save", "write", progress.string(), R"({"highestUnlockedLevel":4})"}), 0) << err.str();
  ASSERT_EQ(run({"save", "show"}), 0) << err.str();  // the player's file by default
  EXPECT_EQ(out.str(), "{\"highestUnlockedLevel\":4}\n");
  ASSERT_EQ(run({"save", "reset"}), 0) << err.str();
  EXPECT_EQ(out.str(), "progress reset to 1 in '" + progress.string() + "'\n");
  EXPECT_EQ(SaveUtility::ReadDecryptDeserialize<unlockStates>(progress), unlockStates{1});
  EXPECT_TRUE(err.str().empty());
  // The two entries are `other.dat` and `saveFile.dat`; a copy ending in `.unreadable` would be a
  // third.
  EXPECT_EQ(data.entries().size(), 2u);  // a readable file is not kept aside
}

TEST_F(SaveCommand, ResetCreatesTheDataFolderOrSaysWhyItCannot) {
  // Neither `new` nor `wreckroom` exists yet, so the command has to create both levels.
  dataDir = data / "new" / "wreckroom";
  ASSERT_EQ(run({"save", "reset"}), 0) << err.str();
  EXPECT_EQ(SaveUtility::ReadDecryptDeserialize<unlockStates>(dataDir / "saveFile.dat"), unlockStates{1});

  // A read-only home (this test may run as root, who may write anywhere: the disk refuses).
  FailingDisk readOnly;
  readOnly.createFoldersError = std::errc::permission_denied;
  dataDir = data / "other" / "wreckroom";
  EXPECT_EQ(run({"save", "reset"}, readOnly), 1);
  EXPECT_TRUE(errSays("cannot create the folder '" + dataDir.string() + "': Permission denied")) << err.str();
  // A file where a folder should be, on the real disk.
  writeBytes(data / "file", "");
  dataDir = data / "file" / "wreckroom";
  EXPECT_EQ(run({"save", "reset"}), 1);
  EXPECT_TRUE(errSays("cannot create the folder '" + dataDir.string() + "': Not a directory")) << err.str();
  EXPECT_TRUE(out.str().empty());
}

// Resetting must not destroy data that cannot be read: the old bytes move to a neighbour file
// first, and the command reports where. If that copy fails, the command stops with 1 before it
// writes anything.
TEST_F(SaveCommand, ResetKeepsAFileItCannotReadAsTheGameDoes) {
  writeBytes(progress, "written under another key text");
  ASSERT_EQ(run({"save", "reset"}), 0) << err.str();
  const std::string kept = progress.string() + ".unreadable";
  EXPECT_EQ(readBytes(kept), "written under another key text");
  EXPECT_EQ(SaveUtility::ReadDecryptDeserialize<unlockStates>(progress), unlockStates{1});
  // Only the text around the reason is checked; the reason itself stands between the bracket and
  // the semicolon.
  EXPECT_NE(out.str().find("'" + progress.string() + "' could not be read ("), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("; kept it as '" + kept + "'\n"), std::string::npos) << out.str();

  // When no copy can be made, nothing is reset.
  writeBytes(progress, "damaged");
  FailingDisk full;
  full.copyError = std::errc::no_space_on_device;
  EXPECT_EQ(run({"save", "reset"}, full), 1);
  EXPECT_TRUE(errSays("wreckroom save reset: '" + progress.string() + "': cannot write '" + kept +
                      "': No space left on device"))
      << err.str();
  // Both files must be as they were: the damaged one was not reset, and the copy kept by the first
  // reset was not replaced by a partial one.
  EXPECT_EQ(readBytes(progress), "damaged");
  EXPECT_EQ(readBytes(kept), "written under another key text");
}

TEST_F(SaveCommand, FailsWithAMessageOnUnreadableFilesAndBadRecords) {
  // The first eight characters, "not a sa", are taken as the IV text. The rest, "ve file", has six
  // characters without its space, which is no multiple of four, hence the Base64 message expected
  // below.
  writeBytes(data / "garbage.dat", "not a save file");
  const std::string newFile = (data / "new.dat").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;  // part of what goes to the error stream
  };
  // The first row names no file and relies on `saveFile.dat` not existing in this test. The last
  // row has a valid record, so its failure comes from the missing folder, whose name the message
  // has to contain.
  const Case cases[] = {
      {{"save", "show"}, "No such file or directory"},
      {{"save", "show", (data / "garbage.dat").string()}, "Base64"},
      {{"save", "write", newFile, "{\"highestUnlockedLevel\":"}, "not JSON"},
      {{"save", "write", newFile, "{\"highestUnlockedLevel\":\"2\"}"}, "32-bit integer"},
      {{"save", "write", newFile, "{}"}, "record has no member \"highestUnlockedLevel\""},
      {{"save", "write", newFile, "{\"highestUnlockedLvel\":3}"},
       "record has a member \"highestUnlockedLvel\", which is none of its fields (highestUnlockedLevel)"},
      {{"save", "write", newFile, "{\"highestUnlockedLevel\":3,\"extra\":true}"}, "a member \"extra\""},
      {{"save", "write", newFile, "{\"highestUnlockedLevel\":0}"}, "highestUnlockedLevel is 0, but levels count from 1"},
      {{"save", "write", newFile, "{\"highestUnlockedLevel\":-3}"}, "highestUnlockedLevel is -3"},
      {{"save", "write", (data / "missing" / "new.dat").string(), "{\"highestUnlockedLevel\":1}"}, "missing"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), 1) << c.args.back();
    EXPECT_TRUE(errSays(c.message)) << err.str();
    // `args[1]` is the verb, so the message must name the command that failed and go straight on
    // to a quoted text.
    EXPECT_TRUE(errSays("wreckroom save " + c.args[1] + ": '")) << err.str();
    EXPECT_TRUE(out.str().empty()) << out.str();
  }
  // The rejected records were all aimed at this path, so a record has to be checked before its
  // file is created.
  EXPECT_FALSE(std::filesystem::exists(newFile));
  // The record argument is missing here. Only a non-zero code is asked for, not the 1 of the cases
  // above.
  EXPECT_NE(run({"save", "write", "only-a-file"}), 0);
}

TEST_F(SaveCommand, AMissingOrUnknownVerbIsNamed) {
  // With `frob` alone the word is judged as a verb. Once a real verb follows, as in `save frob
  // show`, the same word is reported as an argument too many for that verb.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"save"}, "wreckroom save: say what to do: show, write or reset"},
      {{"save", "frob"}, "wreckroom save: 'frob' is not a verb of save; use show, write or reset"},
      {{"save", "frob", "show"}, "wreckroom save show: unexpected argument 'frob'"},
      {{"save", "show", "file", "more"}, "wreckroom save show: unexpected argument 'more'"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(run(c.args), 0) << c.args.back();
    EXPECT_TRUE(errSays(c.message)) << err.str();
    EXPECT_TRUE(out.str().empty()) << out.str();  // the verb did not run
  }
}

}  // namespace
}  // namespace persistence
