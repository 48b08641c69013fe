#pragma once
// The headless walk-through: a scripted player goes from the main menu into the game scene and
// plays one push on the demonstration level, pressing the on-screen controls by taps, until the
// round-end watch ends the round and the level is won.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/services/ServiceSettings.h"

namespace wreckroom {

struct WalkThroughOptions {
  std::filesystem::path assetsDir;
  std::filesystem::path persistentDataDir;
  services::ServiceSettings services{};
  float frameTime = 1.0f / 30.0f;
  // Game time the round may take before the run counts as failed.
  float roundTimeout = 10.0f;
};

struct WalkThroughResult {
  bool won = false;
  std::string failure;  // why not, when not won
  std::vector<std::string> log;
};

// Registers every component type first.
WalkThroughResult runWalkThrough(const WalkThroughOptions& options);

// Runs it and prints the log to `out` (and a failure to `err`); the exit code of the run.
int printWalkThrough(const WalkThroughOptions& options, std::ostream& out, std::ostream& err);

}  // namespace wreckroom
