// `wreckroom sim flick` and `wreckroom sim render`: what they refuse (the runs that render frames
// are in SimFramesTest.cpp, a heavy test).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SimCommandSupport.h"

namespace {

using simcommandtest::SimCommand;

// The first room holds path parts and is refused as a name; "attic" is a proper name that no room
// has, so the answer lists the rooms. That list is spelled out here and must change along with the
// rooms.
TEST_F(SimCommand, RefusesUnknownRoomsAndImpossibleSpeeds) {
  EXPECT_EQ(run("sim flick --room ../scenes/Level_1 --out " + dir.path().string()), 1);
  EXPECT_NE(err.str().find("is not a room name"), std::string::npos) << err.str();
  EXPECT_EQ(run("sim flick --room attic --out " + dir.path().string()), 1);
  EXPECT_NE(err.str().find("there is no room 'attic'; rooms: garage, kitchen, living_room, playroom"),
            std::string::npos)
      << err.str();
  EXPECT_NE(run("sim flick --room kitchen --speed 40 --out " + dir.path().string()), 0);
  // All three runs share this output folder, so one check at the end covers them.
  EXPECT_FALSE(std::filesystem::exists(dir / "trajectory.csv"));
}

TEST_F(SimCommand, RenderRefusesWhatItCannotDo) {
  EXPECT_EQ(run("sim render --room attic --frames 3 --out " + (dir / "x").string()), 1);
  EXPECT_NE(err.str().find("wreckroom sim render: there is no room 'attic'"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
  EXPECT_NE(run("sim render --room kitchen --frames 0 --out " + (dir / "x").string()), 0);
  EXPECT_NE(run("sim render --room kitchen --frames 2 --effects sepia --out " + (dir / "x").string()), 0);
  // Asked again because the two runs since the first check, with no frames and with an unknown
  // effect, name the same folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

}  // namespace
