// `wreckroom editor export`, run in the test process: the diorama built in the editor scene in a
// simulated room, and the exports it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/EditorBuild.h"
#include "app/commands/editor_command.h"
#include "support/CommandTest.h"

namespace {

class EditorCommand : public testsupport::CommandTest {
 protected:
  void addCommand(CLI::App& app) override {
    // The data folder goes in as a callable, so dataDir() runs when the command asks for it and
    // not at registration.
    commands::registerEditorCommand(app, assetsDir, [this] { return dataDir(); }, out, err);
  }
  std::filesystem::path file() const { return dir.path() / "level.json"; }
};

// The complaint about the zombie shows that all four blocks went down: one that could not be
// placed would have ended the build with its own reason.
TEST_F(EditorCommand, ADioramaWithoutAZombieIsRefusedAfterEveryBlockWasPutDown) {
  EXPECT_EQ(run("editor export " + file().string() +
                " --block EditorPlayField@0,0 --block StartZone@-34,0 --block Wall@0,-20@90 --block WallCorner@34,0"),
            1);
  // Compares the whole error stream, so an extra warning fails the test too.
  EXPECT_EQ(err.str(), "wreckroom editor export: The level needs a zombie before it can be saved\n");
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(EditorCommand, BlocksThatCannotBePutDownEndTheBuildWithTheReason) {
  struct Case {
    const char* block;
    const char* says;
  } cases[] = {
      {"Wall", "is not a block NAME@X,Z"},
      {"Wall@1", "is not a block NAME@X,Z"},
      {"Wall@1,2@x", "is not a block NAME@X,Z"},
      {"NoSuchBlock@0,0", "NoSuchBlock"},
      {"Wall@0,900", "is not on the free part of the screen"},
  };
  // The first three texts fail to parse: no point, no Z, a turn that is no number. The last two
  // parse, but name an unknown block and a point out of reach.
  for (const Case& c : cases) {
    EXPECT_EQ(run("editor export " + file().string() + " --block " + c.block), 1) << c.block;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << c.block << ": " << err.str();
  }
}

TEST(EditorBlockText, ReadsNamePointAndTurn) {
  const wreckroom::EditorBlock b = wreckroom::parseEditorBlock("Wall@-12.5,30@90");
  EXPECT_EQ(b.block, "Wall");
  EXPECT_EQ(b.at.x, -12.5f);
  EXPECT_EQ(b.at.z, 30);
  EXPECT_EQ(b.turn, 90);
  // Without a second @ the turn defaults to 0.
  EXPECT_EQ(wreckroom::parseEditorBlock("Tree@0,0").turn, 0);
}

}  // namespace
