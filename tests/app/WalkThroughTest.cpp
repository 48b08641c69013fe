// The headless walk-through on the shipped scenes, as the app runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "WalkThrough.h"
#include "support/TempDir.h"

namespace wreckroom {
namespace {

TEST(WalkThrough, FindsTheFloorPlacesLevel1AndWinsItWithOnePush) {
  const testsupport::TempDir scratch;
  const std::filesystem::path data = scratch / "data";  // not made yet: the run makes it
  WalkThroughResult r = runWalkThrough({.assetsDir = WRECKROOM_ASSETS_DIR, .persistentDataDir = data});
  EXPECT_TRUE(r.won) << r.failure;

  std::vector<std::string> states;
  for (const auto& l : r.log)
    if (l.rfind("State: ", 0) == 0) states.push_back(l);
  EXPECT_EQ(states, (std::vector<std::string>{"State: PositionAndRotateLevel", "State: PutCarInPosition", "State: wait",
                                              "State: Round", "State: GameWin"}));
  // The controls were tapped, not called: the lock on the placeholder's canvas in the room too.
  for (const char* line : {"Player: tap level 1", "Player: tap \"BTN_Lock\"", "Player: tap \"BTN_ConfirmPosition_InGameUI\"",
                           "Walk-through: the car runs through the zombies"})
    EXPECT_NE(std::find(r.log.begin(), r.log.end(), line), r.log.end()) << line;
  EXPECT_TRUE(std::filesystem::exists(data / "saveFile.dat"));
  // The win steps filled the panel: level 1, one push, the score of no broken cluster (the
  // destruction score's refresh follows the zombies' points), three stars for no obstacle hit.
  EXPECT_EQ(r.log.back(), "Walk-through: the win panel shows level 1, pushes 1, score 0, 3 star(s)");

  // The services' start-up lines stand at the same place in every run, however fast the disk is.
  std::string userId;
  std::ifstream(data / "analytics" / "user-id") >> userId;
  const auto after = [&](const std::string& line) {
    const auto at = std::find(r.log.begin(), r.log.end(), line);
    return at == r.log.end() || at + 1 == r.log.end() ? std::string("(nothing)") : *(at + 1);
  };
  EXPECT_EQ(after("Trying to init Tether"), "Nothing ever happens");
  EXPECT_EQ(after("Player: sweep the floor with the phone"),
            "Started Orbit Analytics Sample with user ID: " + userId);
}

TEST(WalkThrough, PrintsTheLogAndFailsWithoutTheScenes) {
  const testsupport::TempDir scratch;
  std::ostringstream out, err;
  EXPECT_EQ(printWalkThrough({.assetsDir = scratch.path(), .persistentDataDir = scratch / "data"}, out, err), 1);
  EXPECT_NE(err.str().find("walk-through failed: no control \"BTN_Play\""), std::string::npos) << err.str();
  EXPECT_NE(out.str().find("Scene 'MainMenu' could not be loaded"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace wreckroom
