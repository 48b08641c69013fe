#pragma once
// `wreckroom sim flick --room NAME --seed N --speed S --heading DEG --out DIR`: in a shipped
// room, with the phone held still at the room's default view, one flick of the toy car from its
// start, turned to the heading (degrees about up: 0 is the room's +Z, 90 its +X), at S metres a
// second. Runs camera frames (30 a second) until the car rests, writes DIR/trajectory.csv (one
// row per frame: the car's pose and where it shows in the camera picture) and prints a summary
// line with the distance travelled. Failures print a message to `err` and end the parse with
// CLI::RuntimeError (exit code 1).
#include <filesystem>
#include <functional>
#include <iostream>

namespace CLI {
class App;
}

namespace commands {

// `assetsDir` is asked when the subcommand runs. `out` and `err` must outlive `app`.
void registerSimCommand(CLI::App& app, std::function<std::filesystem::path()> assetsDir,
                        std::ostream& out = std::cout, std::ostream& err = std::cerr);

}  // namespace commands
