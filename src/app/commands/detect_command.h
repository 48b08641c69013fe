#pragma once
// `wreckroom detect --model FILE [--labels FILE] [--repeat N] IMAGE.png`: the ten detections of
// one picture through the game's detector model, one JSON object per line; with --repeat, then
// a line with the median time of N runs. The model sees the picture upright, as it looks in a
// viewer. Failures print a message to `err` and end the parse with CLI::RuntimeError (exit
// code 1).
#include <iostream>

namespace CLI {
class App;
}

namespace commands {

// `out` and `err` must outlive `app`.
void registerDetectCommand(CLI::App& app, std::ostream& out = std::cout, std::ostream& err = std::cerr);

}  // namespace commands
