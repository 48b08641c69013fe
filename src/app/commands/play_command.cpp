/*
 * Turns the `play` command line into AutoplayOptions, runs the player bot and reduces its result
 * to an exit code. The subcommand and the headless main job share play(), and differ in what they
 * count as success. Replay folders are named here by the UTC time, unless the user gives one.
 */
#include "app/commands/play_command.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay/Autoplay.h"

namespace commands {

namespace {

// Upper bound for --levels. The error text in levelRange spells out 30 as well, so the two have to
// change together.
constexpr int kLevelCount = 30;

struct PlayArgs {
  bool autoplay = false;
  // Kept as text until the callback, where levelRange checks it and splits it.
  std::string levels = "1";
  std::string mode = "real";
  std::uint64_t seed = 1;
  std::string out;
  bool noReplay = false;
  std::vector<std::string> levelFiles;
};

// "A-B" or "A", inside 1..kLevelCount.
std::pair<int, int> levelRange(const std::string& text) {
  const auto number = [&](const std::string& part) {
    // stoi stops at the first character it cannot use, so "3x" yields 3 with one character used.
    // Comparing `used` with the length refuses such leftovers.
    std::size_t used = 0;
    int n = 0;
    try {
      n = std::stoi(part, &used);
    } catch (const std::exception&) {
      // Empty text, text without a number and overflow all make stoi throw; 0 sends them to the
      // same error as a level out of range.
      used = 0;
    }
    if (used == 0 || used != part.size() || n < 1 || n > kLevelCount)
      throw CLI::ValidationError("--levels", "\"" + text + "\" is not a level from 1 to 30 or a range such as 1-30");
    return n;
  };
  // "4" gives {4, 4} and "3-7" gives {3, 7}. "-5" is refused for its empty first part, and "1-2-3"
  // because "2-3" is not wholly a number.
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) return {number(text), number(text)};
  const int first = number(text.substr(0, dash)), last = number(text.substr(dash + 1));
  if (last < first) throw CLI::ValidationError("--levels", "\"" + text + "\" runs backwards");
  return {first, last};
}

// A folder of its own for each run: replays/YYYYMMDD-HHMMSS, with a suffix when taken.
std::filesystem::path newReplayFolder(const std::filesystem::path& persistentDataDir) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::filesystem::path base = persistentDataDir / "replays" / stamp;
  std::filesystem::path folder = base;
  // Each try starts again from `base`, so the names run -2, -3 and so on. The folder is only named
  // here, not created.
  for (int n = 2; std::filesystem::exists(folder); ++n) folder = base.string() + "-" + std::to_string(n);
  return folder;
}

// What a run must come to for exit code 0: every level won (the command), or every level played
// to its end, won or not (the main job: a lost level is a game played, not a failure).
enum class Success { AllWon, AllPlayed };

// An exception ends the run with code 1 and no summary line. A failure recorded in the result is
// reported too, but the levels played up to then are still counted and printed.
int play(const wreckroom::AutoplayOptions& options, Success success, std::ostream& out, std::ostream& err) {
  wreckroom::AutoplayResult result;
  try {
    result = wreckroom::runAutoplay(options, err);
  } catch (const std::exception& e) {
    err << "wreckroom play: " << e.what() << '\n';
    return 1;
  }
  int won = 0;
  for (const auto& level : result.levels) won += level.won ? 1 : 0;
  if (!result.failure.empty()) err << "wreckroom play: stopped: " << result.failure << '\n';
  out << "Played " << result.levels.size() << " level(s) in " << wreckroom::carModeName(options.mode)
      << "-car mode, won " << won << "; replay in " << options.outDir.string()
      << " (summary: " << (options.outDir / "summary.json").string() << ")\n";
  // Both ends count: levels 3 to 5 make 3. A run that stopped early has fewer results than this
  // and fails under either rule.
  const auto asked = static_cast<std::size_t>(options.lastLevel - options.firstLevel + 1);
  const bool played = result.failure.empty() && result.levels.size() == asked;
  return played && (success == Success::AllPlayed || won == static_cast<int>(asked)) ? 0 : 1;
}

}  // namespace

void registerPlayCommand(CLI::App& app, PathSource assetsDir, PathSource persistentDataDir,
                         SettingsSource serviceSettings, std::ostream& out, std::ostream& err) {
  auto args = std::make_shared<PlayArgs>();
  CLI::App* command = app.add_subcommand("play", "Play the game");
  command->add_flag("--autoplay", args->autoplay, "The player bot plays, headless, and leaves replays")->required();
  command->add_option("--levels", args->levels, "A level or a range of levels, such as 1-30");
  command->add_option("--mode", args->mode, "real: the toy car in the room; simulated: the virtual car")
      ->check(CLI::IsMember({"real", "simulated"}));
  command->add_option("--seed", args->seed, "Seed of the room's hand and the game's random draws");
  command
      ->add_option("--level-file", args->levelFiles,
                   "A level file made in the editor, listed after the catalogue's levels (repeatable)")
      ->check(CLI::ExistingFile);
  command->add_option("--out", args->out, "Folder for the replays and summary.json (created when needed)");
  command->add_flag("--no-replay", args->noReplay, "Write summary.json only: no videos or contact sheets");
  command->callback([=, &out, &err] {
    // The sources are asked here, and the data folder must be set before the default replay folder
    // is derived from it below.
    wreckroom::AutoplayOptions options{.assetsDir = assetsDir(), .persistentDataDir = persistentDataDir()};
    // A bad range throws CLI::ValidationError out of the callback, before a replay folder is
    // chosen or a level played.
    std::tie(options.firstLevel, options.lastLevel) = levelRange(args->levels);
    options.mode = args->mode == "real" ? wreckroom::CarMode::Real : wreckroom::CarMode::Simulated;
    options.seed = args->seed;
    options.writeReplays = !args->noReplay;
    options.levelFiles.assign(args->levelFiles.begin(), args->levelFiles.end());
    options.outDir = args->out.empty() ? newReplayFolder(options.persistentDataDir) : std::filesystem::path(args->out);
    options.services = serviceSettings();
    // A zero code returns normally; any other leaves the parse as the exception's exit code.
    if (const int code = play(options, Success::AllWon, out, err); code != 0) throw CLI::RuntimeError(code);
  });
}

// Sets no level range, mode or seed, so it relies on the defaults of AutoplayOptions: changing
// those changes what this job plays.
int playLevelOneHeadless(const std::filesystem::path& assetsDir, const std::filesystem::path& persistentDataDir,
                         const services::ServiceSettings& serviceSettings, std::ostream& out, std::ostream& err) {
  return play({.assetsDir = assetsDir,
               .persistentDataDir = persistentDataDir,
               .services = serviceSettings,
               .outDir = newReplayFolder(persistentDataDir)},
              Success::AllPlayed, out, err);
}

}  // namespace commands
