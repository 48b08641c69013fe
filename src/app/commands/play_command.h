#pragma once
// `wreckroom play --autoplay [--levels 1-30] [--mode real|simulated] [--seed N] [--out DIR]
// [--no-replay]`: the player bot plays the levels (a range "A-B" or one level "A") in the
// simulated room and writes, into DIR (created when needed; by default a new folder under the
// data folder's "replays"), one replay per level (level_NN.mp4, H.264 at 10 frames a second, and
// the contact sheet level_NN.png; none with --no-replay) and summary.json. Progress goes to
// `err`; `out` gets how many levels were won, the replay folder and the summary's path. Exit code
// 0 when every level was won, 1 otherwise.
#include <filesystem>
#include <functional>
#include <iostream>

#include "platform/services/ServiceSettings.h"

namespace CLI {
class App;
}

namespace commands {

using PathSource = std::function<std::filesystem::path()>;
using SettingsSource = std::function<services::ServiceSettings()>;

// The sources are asked when the subcommand runs. `out` and `err` must outlive `app`.
void registerPlayCommand(CLI::App& app, PathSource assetsDir, PathSource persistentDataDir,
                         SettingsSource serviceSettings, std::ostream& out = std::cout, std::ostream& err = std::cerr);

// The main job without a display: autoplay of level 1 in real-car mode into a new folder under
// the data folder, named on `out`. Exit code 0 when the level was played to its end, won or not
// (the summary says which), 1 when the run failed.
int playLevelOneHeadless(const std::filesystem::path& assetsDir, const std::filesystem::path& persistentDataDir,
                         const services::ServiceSettings& serviceSettings, std::ostream& out = std::cout,
                         std::ostream& err = std::cerr);

}  // namespace commands
