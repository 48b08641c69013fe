#pragma once
// The simulated room's commands. Both draw the camera's pictures on a headless GL context and
// write them as PNG files (640 x 480, top row first, as the camera delivers them) into --out,
// which they create when needed and never leave.
//
// `wreckroom sim flick --room NAME --seed N --speed S --heading DEG --out DIR`: in a shipped
// room, with the phone held still at the room's default view, one flick of the toy car from its
// start, turned to the heading (degrees about up: 0 is the room's +Z, 90 its +X), at S metres a
// second. Runs camera frames (30 a second) until the car rests, writes DIR/trajectory.csv (one
// row per frame: the car's pose and where it shows in the camera picture) and each frame's
// picture (frame_000000.png, ...), and prints a summary line with the distance travelled.
//
// `wreckroom sim render --room NAME --seed N --frames K --out DIR [--effects none|varied]`: K
// camera frames of a player watching the car (sim::ShotScript: the phone moving around it at
// varied distances and heights, the car flicked now and then, all from the seed): each frame's
// picture, its environment depth (depth_000000.png: 160 x 90, 16-bit, millimetres along the
// view axis, 0 where nothing is within reach) and one line of DIR/truth.jsonl with `frame`,
// `time`, `file`, `depth_file`, `car_box` ([left, top, right, bottom] pixels of the saved
// picture from its top-left; null when the car is out of view), `car_visible` (0-1),
// `car_position` (metres, room frame), `car_heading` (degrees), `car_distance` (metres from the
// phone) and `phone_pose` (the camera's sensor pose: `position`, `rotation` x, y, z, w). With
// `--effects varied` each picture gets its own exposure, sensor noise and motion blur. Progress
// goes to `err` once a second of footage, a summary line to `out`.
//
// Failures print a message to `err` and end the parse with CLI::RuntimeError (exit code 1).
#include <filesystem>
#include <functional>
#include <iostream>

namespace CLI {
class App;
}

namespace commands {

// `assetsDir` is asked when the subcommand runs. `out` and `err` must outlive `app`.
void registerSimCommand(CLI::App& app, std::function<std::filesystem::path()> assetsDir, std::ostream& out = std::cout,
                        std::ostream& err = std::cerr);

}  // namespace commands
