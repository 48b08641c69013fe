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
  // Runs `wreckroom <args>` and returns its exit code.
  int run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    CLI::App app("wreckroom");
    commands::registerSaveCommand(app, [this] { return data.path(); }, out, err);
    args.insert(args.begin(), "wreckroom");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    try {
      app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
      return app.exit(e, out, err);
    }
    return 0;
  }

  TempFolder data;
  const std::filesystem::path progress = data / "saveFile.dat";
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(SaveCommand, WritesShowsAndResets) {
  const std::string other = (data / "other.dat").string();
  ASSERT_EQ(run({"save", "write", other, R"({"highestUnlockedLevel":12})"}), 0) << err.str();
  EXPECT_EQ(SaveUtility::ReadDecryptDeserialize<unlockStates>(other), unlockStates{12});
  ASSERT_EQ(run({"save", "show", other}), 0) << err.str();
  EXPECT_EQ(out.str(), "{\"highestUnlockedLevel\":12}\n");

  ASSERT_EQ(run({"save", "reset"}), 0) << err.str();
  EXPECT_EQ(SaveUtility::ReadDecryptDeserialize<unlockStates>(progress), unlockStates{1});
  ASSERT_EQ(run({"save", "write", progress.string(), R"({"highestUnlockedLevel":4,"extra":true})"}), 0);
  ASSERT_EQ(run({"save", "show"}), 0) << err.str();  // the player's file by default
  EXPECT_EQ(out.str(), "{\"highestUnlockedLevel\":4}\n");
  EXPECT_TRUE(err.str().empty());
}

TEST_F(SaveCommand, ResetCreatesTheDataFolder) {
  std::filesystem::remove_all(data.path());
  ASSERT_EQ(run({"save", "reset"}), 0) << err.str();
  EXPECT_EQ(SaveUtility::ReadDecryptDeserialize<unlockStates>(progress), unlockStates{1});
}

TEST_F(SaveCommand, FailsWithAMessageOnUnreadableFilesAndBadRecords) {
  writeBytes(data / "garbage.dat", "not a save file");
  struct Case {
    std::vector<std::string> args;
    std::string message;  // part of what goes to the error stream
  };
  const Case cases[] = {
      {{"save", "show"}, "No such file or directory"},
      {{"save", "show", (data / "garbage.dat").string()}, "Base64"},
      {{"save", "write", (data / "new.dat").string(), "{\"highestUnlockedLevel\":"}, "not JSON"},
      {{"save", "write", (data / "new.dat").string(), "{\"highestUnlockedLevel\":\"2\"}"}, "32-bit integer"},
      {{"save", "write", (data / "missing" / "new.dat").string(), "{}"}, "missing"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), 1) << c.args[1];
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("wreckroom save " + c.args[1] + ": '"), std::string::npos) << err.str();
    EXPECT_TRUE(out.str().empty()) << out.str();
  }
  EXPECT_FALSE(std::filesystem::exists(data / "new.dat"));
  EXPECT_NE(run({"save"}), 0);  // a subcommand is required
  EXPECT_NE(run({"save", "write", "only-a-file"}), 0);
}

}  // namespace
}  // namespace persistence
