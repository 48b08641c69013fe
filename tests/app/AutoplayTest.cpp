// The player bot on the shipped scenes, with its replays.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "VideoFrames.h"
#include "app/autoplay/Autoplay.h"
#include "persistence/SaveUtility.h"
#include "persistence/UnlockStates.h"
#include "support/TempDir.h"

namespace wreckroom {
namespace {

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct PlayedRun {
  AutoplayResult result;
  std::string summary{};
  std::vector<std::uint64_t> frames{};
};

PlayedRun play(const testsupport::TempDir& scratch, const std::string& name, AutoplayOptions options) {
  options.assetsDir = WRECKROOM_ASSETS_DIR;
  options.persistentDataDir = scratch / (name + "-data");
  options.outDir = scratch / name;
  std::ostringstream progress;
  PlayedRun run{.result = runAutoplay(options, progress)};
  EXPECT_EQ(run.result.failure, "") << progress.str();
  run.summary = contents(options.outDir / "summary.json");
  for (const LevelRecord& level : run.result.levels) {
    const auto video = videotest::decodeVideo(options.outDir / level.replay);
    EXPECT_EQ(video.width, options.screenWidth);
    run.frames.insert(run.frames.end(), video.frameHashes.begin(), video.frameHashes.end());
  }
  return run;
}

struct Level1Run {
  AutoplayResult result;
  std::string progress;
};

// Level 1 without replays, in a fresh data folder under `scratch`.
Level1Run playLevel1(const testsupport::TempDir& scratch, CarMode mode, std::uint64_t seed) {
  std::ostringstream progress;
  AutoplayResult result = runAutoplay({.assetsDir = WRECKROOM_ASSETS_DIR,
                                       .persistentDataDir = scratch / "data",
                                       .mode = mode,
                                       .seed = seed,
                                       .outDir = scratch / "out",
                                       .writeReplays = false},
                                      progress);
  return {std::move(result), progress.str()};
}

// Whatever the game makes of the car, the same seed plays the same way: the same summary, the
// same frames.
TEST(Autoplay, PlaysLevel1WithTheRealCarTheSameWayForTheSameSeed) {
  const testsupport::TempDir scratch;
  const AutoplayOptions options{.mode = CarMode::Real, .seed = 5, .maxPushes = 2};
  const PlayedRun first = play(scratch, "a", options), second = play(scratch, "b", options);

  ASSERT_EQ(first.result.levels.size(), 1u);
  const LevelRecord& level = first.result.levels[0];
  // A frame every tenth of a second of the level's game time.
  EXPECT_NEAR(static_cast<double>(first.frames.size()), level.gameSeconds * 10, 2);
  EXPECT_TRUE(std::filesystem::exists(scratch / "a" / "level_01.png"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "a-data" / "saveFile.dat"));
  const auto summary = nlohmann::json::parse(first.summary);
  EXPECT_EQ(summary["levels"][0]["replay"], "level_01.mp4");
  EXPECT_EQ(summary["levels"][0]["mode"], "real");

  EXPECT_EQ(first.summary, second.summary);
  EXPECT_FALSE(first.frames.empty());
  EXPECT_EQ(first.frames, second.frames);
}

// In simulated mode the bot sets the sliders and taps the virtual car, which drives off the start
// zone: the round starts. (Whether it ends is the level's: see the round's timer.)
TEST(Autoplay, PushesTheVirtualCarWithTheSlidersAndATap) {
  const testsupport::TempDir scratch;
  const PlayedRun run = play(scratch, "sim", AutoplayOptions{.mode = CarMode::Simulated, .seed = 2, .pushTimeout = 3});
  ASSERT_EQ(run.result.levels.size(), 1u);
  const LevelRecord& level = run.result.levels[0];
  EXPECT_EQ(level.mode, CarMode::Simulated);
  EXPECT_GE(level.pushes, 1);  // a round ran
  EXPECT_EQ(level.detectorMisses, 0);
  for (const char* line :
       {"Player: tap \"Rotation Slider\"", "Player: tap \"Distance Slider\"", "Player: tap the car", "State: Round"})
    EXPECT_NE(std::find(run.result.log.begin(), run.result.log.end(), line), run.result.log.end()) << line;
}

// One push of the virtual car wins level 1 through the real scenes: the sliders and the tap, the
// drive through the kid into the shed's door, the shed down (the destruction score's full 100), the
// round's timer, the win panel, and the next level unlocked on the save file.
TEST(Autoplay, OnePushOfTheVirtualCarWinsLevel1) {
  const testsupport::TempDir scratch;
  const auto [r, progress] = playLevel1(scratch, CarMode::Simulated, 1);
  ASSERT_EQ(r.failure, "") << progress;
  ASSERT_EQ(r.levels.size(), 1u);
  const LevelRecord& level = r.levels[0];
  EXPECT_TRUE(level.won) << progress;
  EXPECT_EQ(level.pushes, 1);
  EXPECT_EQ(level.score, 100);
  EXPECT_GE(level.stars, 2);
  EXPECT_EQ(level.replay, "");
  EXPECT_FALSE(std::filesystem::exists(scratch / "out" / "level_01.mp4"));
  const auto at = [&](const std::string& line) { return std::find(r.log.begin(), r.log.end(), line); };
  ASSERT_NE(at("Player: tap the car"), r.log.end());
  EXPECT_LT(at("Player: tap the car"), at("State: Round"));
  EXPECT_LT(at("State: Round"), at("State: GameWin"));
  EXPECT_NE(at("State: GameWin"), r.log.end());
  const auto saved =
      persistence::SaveUtility::ReadDecryptDeserialize<persistence::unlockStates>(scratch / "data" / "saveFile.dat");
  EXPECT_EQ(saved.highestUnlockedLevel, 2);
}

// The game finds the real car only through its camera and detector: the bot holds the phone over
// the car as a person would, and its flicks win level 1.
TEST(Autoplay, TheRealCarWinsLevel1ThroughTheDetector) {
  const testsupport::TempDir scratch;
  const auto [r, progress] = playLevel1(scratch, CarMode::Real, 3);
  ASSERT_EQ(r.failure, "") << progress;
  ASSERT_EQ(r.levels.size(), 1u);
  EXPECT_TRUE(r.levels[0].won) << progress;
  EXPECT_GE(r.levels[0].pushes, 1);
  const auto at = [&](const std::string& line) { return std::find(r.log.begin(), r.log.end(), line); };
  EXPECT_EQ(at("ssd is null "), r.log.end());  // the detector has its model
  ASSERT_NE(at("State: GameWin"), r.log.end());
  EXPECT_LT(at("State: Round"), at("State: GameWin"));
}

// Beyond the shipped catalogue the menu has no button: the level is recorded as not won, the run
// says why and stops.
TEST(Autoplay, RecordsALevelItCannotChooseAsNotWonAndStops) {
  const testsupport::TempDir scratch;
  std::ostringstream progress;
  const AutoplayResult r = runAutoplay({.assetsDir = WRECKROOM_ASSETS_DIR,
                                        .persistentDataDir = scratch / "data",
                                        .firstLevel = 31,
                                        .lastLevel = 31,
                                        .outDir = scratch / "out"},
                                       progress);
  EXPECT_EQ(r.failure, "level 31: no button of level 31 in the level menu");
  ASSERT_EQ(r.levels.size(), 1u);
  EXPECT_FALSE(r.levels[0].won);
  const auto summary = nlohmann::json::parse(contents(scratch / "out" / "summary.json"));
  EXPECT_EQ(summary["levels"][0]["level"], 31);
  EXPECT_EQ(summary["levels"][0]["won"], false);
  // The replay still plays: it shows where the bot stopped.
  EXPECT_EQ(videotest::decodeVideo(scratch / "out" / "level_31.mp4").frameHashes.size(), 1u);
}

}  // namespace
}  // namespace wreckroom
