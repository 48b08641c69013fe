// `wreckroom sim flick`: one flick in a shipped room, its trajectory and summary.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/commands/sim_command.h"

namespace {

class SimFlick : public ::testing::Test {
 protected:
  ~SimFlick() override { std::filesystem::remove_all(dir); }

  // Runs `wreckroom <arguments>` and returns its exit code.
  int run(const std::string& arguments) {
    out.str("");
    err.str("");
    CLI::App app("wreckroom");
    commands::registerSimCommand(app, [] { return std::filesystem::path(WRECKROOM_ASSETS_DIR); }, out, err);
    try {
      app.parse(arguments, false);
    } catch (const CLI::ParseError& e) {
      return app.exit(e, out, err);
    }
    return 0;
  }
  std::vector<std::string> csvLines(const std::filesystem::path& folder) {
    std::ifstream in(folder / "trajectory.csv");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wreckroom-sim-flick-" + std::to_string(::getpid()));
  std::ostringstream out, err;
};

TEST_F(SimFlick, FollowsTheCarUntilItRestsAndSaysHowFarItWent) {
  const std::string first = (dir / "a").string(), again = (dir / "b").string();
  const std::string flick = "sim flick --room living_room --seed 3 --speed 1.2 --heading 20 --out ";
  ASSERT_EQ(run(flick + first), 0) << err.str();
  const std::string summary = out.str();
  EXPECT_NE(summary.find("The car travelled "), std::string::npos) << summary;
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1) << "one summary line";

  const auto lines = csvLines(first);
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0], "frame,time,x,y,z,heading,speed,car_box_left,car_box_top,car_box_right,car_box_bottom,car_visible");
  EXPECT_EQ(lines[1].rfind("0,0.0000,", 0), 0u) << "the start, before the flick";
  EXPECT_NE(summary.find(std::to_string(lines.size() - 1) + " frames"), std::string::npos) << summary;
  // The last frame: at rest.
  std::vector<std::string> last;
  std::stringstream fields(lines.back());
  for (std::string f; std::getline(fields, f, ',');) last.push_back(f);
  ASSERT_EQ(last.size(), 12u);
  EXPECT_EQ(last[6], "0.0000");

  ASSERT_EQ(run(flick + again), 0) << err.str();
  EXPECT_EQ(csvLines(again), lines) << "the same seed, the same trajectory";
}

TEST_F(SimFlick, RefusesUnknownRoomsAndImpossibleSpeeds) {
  EXPECT_EQ(run("sim flick --room ../scenes/Level_1 --out " + dir.string()), 1);
  EXPECT_NE(err.str().find("is not a room name"), std::string::npos) << err.str();
  EXPECT_EQ(run("sim flick --room attic --out " + dir.string()), 1);
  EXPECT_NE(err.str().find("there is no room 'attic'; rooms: garage, kitchen, living_room, playroom"),
            std::string::npos)
      << err.str();
  EXPECT_NE(run("sim flick --room kitchen --speed 40 --out " + dir.string()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "trajectory.csv"));
}

}  // namespace
