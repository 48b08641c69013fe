#pragma once
// The scripted walk-through of the game flow, kept as a test: a player goes from the main menu
// into the game scene, sweeps the floor of a simulated room with the phone until the first plane
// is found, chooses level 1, locks it where it stands and plays one push with the stand-in
// controls for the start zone and the flick, running the car collider through the level's
// zombies, until the round-end watch ends the round and the level is won. The stand-in controls
// and the stand-in car's stationary detector come from a scene that only the walk-through adds to
// the game scene.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/services/ServiceSettings.h"

namespace wreckroom {

// Added to the game scene by the walk-through alone: the real round never sees its stand-ins.
inline constexpr const char* kWalkThroughStandInsScene = "WalkThroughStandIns";

struct WalkThroughOptions {
  std::filesystem::path assetsDir;
  std::filesystem::path persistentDataDir;
  services::ServiceSettings services{};
  // Level files (made in the editor) listed after the catalogue's own levels.
  std::vector<std::filesystem::path> levelFiles{};
  float frameTime = 1.0f / 30.0f;
  // The simulated room the phone is in (assets/rooms).
  std::string room = "living_room";
  // Game time the sweep and the round may take before the run counts as failed.
  float planeTimeout = 10.0f;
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
