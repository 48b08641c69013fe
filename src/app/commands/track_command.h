#pragma once
// `wreckroom track --room NAME --seed N --out DIR [--model FILE]`: one flick of the real toy car
// in a shipped room, followed by the game through its camera feed, detector and car collider
// (the phone held still, looking at the floor; where it stands and the flick come from the
// seed). Writes DIR/frame_000000.png, … (the camera picture the game saw, with the detected box
// and its score in green, the collider's point in red and the true car's point in yellow) and
// DIR/track.csv, one row per camera frame from the flick until the car has rested half a second:
// frame,time,detected,score,distance,ideal_x,ideal_z,true_x,true_z,est_x,est_z,error,
// car_stopped_true,car_stopped_est (metres in the room's floor frame; `ideal` is where the ray
// through the car's true box centre meets the floor, `error` the collider's distance from it over
// the phone-to-car distance; est and error empty while there is no collider). Prints a summary
// line with the median and 95th percentile of that error.
//
// Failures print a message to `err` and end the parse with CLI::RuntimeError (exit code 1).
#include <filesystem>
#include <functional>
#include <iostream>

namespace CLI {
class App;
}

namespace commands {

// `assetsDir` and `persistentDataDir` are asked when the subcommand runs. `out` and `err` must
// outlive `app`.
void registerTrackCommand(CLI::App& app, std::function<std::filesystem::path()> assetsDir,
                          std::function<std::filesystem::path()> persistentDataDir, std::ostream& out = std::cout,
                          std::ostream& err = std::cerr);

}  // namespace commands
