#pragma once
// `wreckroom sim tutorial --seed N --out DIR [--room NAME]`: renders the tutorial slides' videos
// from the simulated room as frame folders under DIR (created when needed): "PlaceCar" (a
// portrait clip: the toy car set down at its start and left to rest) and "FlickCar" (a
// landscape clip: the car flicked off its start, seen from behind it). Each is
// kFrames pictures frame_000.png, ... of a camera held still in the room, one every 1/kFrameRate
// of room time; the same seed draws the same frames. Prints one line per clip. Failures print a
// message to `err` and end the parse with CLI::RuntimeError (exit code 1).
#include <filesystem>
#include <functional>
#include <iostream>

namespace CLI {
class App;
}

namespace commands {

inline constexpr int kTutorialFrames = 24;
inline constexpr int kTutorialFrameRate = 12;
inline constexpr int kTutorialLongSide = 240, kTutorialShortSide = 150;

// Adds `tutorial` to the `sim` subcommand, which must be registered already.
void registerTutorialVideosCommand(CLI::App& app, std::function<std::filesystem::path()> assetsDir,
                                   std::ostream& out = std::cout, std::ostream& err = std::cerr);

}  // namespace commands
