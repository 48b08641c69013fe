// `wreckroom play`: what it refuses before anything is played, and the summary's format (the runs
// that play are in AutoplayTest.cpp, a heavy test).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/autoplay/Autoplay.h"
#include "app/commands/play_command.h"
#include "support/CommandTest.h"

namespace {

class PlayCommand : public testsupport::CommandTest {
 protected:
  void addCommand(CLI::App& app) override {
    // The service settings are a callable as well, here returning default-constructed ones.
    commands::registerPlayCommand(
        app, assetsDir, [this] { return dataDir(); }, [] { return services::ServiceSettings{}; }, out, err);
  }
};

// Each case breaks one rule of the command line. Levels 0 and 31 sit just outside the accepted 1
// to 30, "5-2" has its ends swapped, and "1-x" and "1-" have an end that is no number.
TEST_F(PlayCommand, RefusesBadArgumentsBeforePlaying) {
  const std::string to = " --out " + (dir / "replay").string();
  const struct {
    std::string arguments, message;
  } cases[] = {
      {"play --levels 1" + to, "--autoplay is required"},
      {"play --autoplay --levels 0" + to, "\"0\" is not a level from 1 to 30"},
      {"play --autoplay --levels 31" + to, "\"31\" is not a level"},
      {"play --autoplay --levels 5-2" + to, "\"5-2\" runs backwards"},
      {"play --autoplay --levels 1-x" + to, "\"1-x\" is not a level"},
      {"play --autoplay --levels 1- " + to, "is not a level"},
      {"play --autoplay --mode hover" + to, "hover not in {real,simulated}"},
  };
  for (const auto& c : cases) {
    // Only a non-zero exit code is asked for; the message tells which rule refused the arguments.
    EXPECT_NE(run(c.arguments), 0) << c.arguments;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << c.arguments << ": " << err.str();
  }
  // Checked once after the loop, so it covers every case: a single one that got as far as creating
  // a folder would fail here.
  EXPECT_FALSE(std::filesystem::exists(dir / "replay"));
  EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

TEST(AutoplaySummary, HasExactlyTheFieldsOfEachLevelInOrder) {
  const std::vector<wreckroom::LevelRecord> levels = {
      {.level = 1,
       .mode = wreckroom::CarMode::Real,
       .won = true,
       .pushes = 2,
       .score = 140,
       .stars = 3,
       .gameSeconds = 12.3456,
       .detectorMisses = 4,
       .replay = "level_01.mp4"},
      {.level = 2,
       .mode = wreckroom::CarMode::Simulated,
       .won = false,
       .pushes = 8,
       .score = -20,
       .stars = 0,
       .gameSeconds = 60,
       .detectorMisses = 0,
       .replay = "level_02.mp4"},
  };
  // The ordered variant keeps the keys as they were written. Plain nlohmann::json sorts them by
  // name, which would hide a change of order.
  const auto summary = nlohmann::ordered_json::parse(wreckroom::summaryJson(levels));
  ASSERT_EQ(summary.size(), 1u);
  ASSERT_EQ(summary["levels"].size(), 2u);
  std::vector<std::string> keys;
  // Collects the keys of the first level; the comparison below then catches a missing, an added
  // and a moved field alike.
  for (const auto& [key, value] : summary["levels"][0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"level", "mode", "won", "pushes", "score", "stars", "game_seconds",
                                            "detector_misses", "replay"}));
  EXPECT_EQ(summary["levels"][0]["mode"], "real");
  EXPECT_EQ(summary["levels"][0]["won"], true);
  // Game time is rounded to two decimals: 12.3456 becomes 12.35, where cutting it off would give
  // 12.34.
  EXPECT_DOUBLE_EQ(summary["levels"][0]["game_seconds"].get<double>(), 12.35);
  EXPECT_EQ(summary["levels"][1]["mode"], "simulated");
  EXPECT_EQ(summary["levels"][1]["score"], -20);
  EXPECT_TRUE(summary["levels"][1]["pushes"].is_number_integer());
  // No levels must give an empty array, not null or a missing key. Both sides are parsed, so
  // spacing does not matter.
  EXPECT_EQ(nlohmann::json::parse(wreckroom::summaryJson({})), nlohmann::json::parse(R"({"levels": []})"));
}

}  // namespace
