// `wreckroom sim tutorial`: the tutorial slides' videos rendered from the simulated room are the
// ones the game ships, frame for frame. Heavy: it brings up a GL context.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/commands/sim_command.h"
#include "app/commands/tutorial_videos_command.h"
#include "support/TempDir.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing shipped frame shows up as a
// mismatch with the rendered bytes, not as an exception.
std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TutorialVideos, TheSameSeedRendersTheShippedFrames) {
  testsupport::TempDir dir;
  std::ostringstream out, err;
  CLI::App app("wreckroom");
  const auto assets = [] { return std::filesystem::path(WRECKROOM_ASSETS_DIR); };
  commands::registerSimCommand(app, assets, out, err);
  commands::registerTutorialVideosCommand(app, assets, out, err);
  ASSERT_NO_THROW(app.parse("sim tutorial --seed 1 --out " + dir.path().string(), false)) << err.str();
  for (const char* clip : {"PlaceCar", "FlickCar"}) {
    const std::filesystem::path shipped = std::filesystem::path(WRECKROOM_ASSETS_DIR) / "video" / clip;
    int frames = 0;
    // Only the rendered files are walked, so a clip with too few frames would still pass the
    // comparison; the count after the loop catches that.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / clip)) {
      ++frames;
      EXPECT_EQ(bytesOf(entry.path()), bytesOf(shipped / entry.path().filename())) << entry.path();
    }
    EXPECT_EQ(frames, commands::kTutorialFrames) << clip;
  }
  // The 24 is spelled out here, so a change of kTutorialFrames has to change this text too, and
  // PlaceCar must be reported before FlickCar.
  EXPECT_EQ(out.str(), "Rendered 24 frames of PlaceCar to " + (dir.path() / "PlaceCar").string() +
                           "\nRendered 24 frames of FlickCar to " + (dir.path() / "FlickCar").string() + "\n");
}

}  // namespace
