#pragma once
// The player bot: plays levels of the game as a person would, through the game's input only.
// It taps the main menu's play button, sweeps the phone over the floor until the first plane,
// chooses each level in the level menu, turns it so that its far end points away from the phone,
// locks and confirms it, and pushes until the level is won or it gives up: in real-car mode it
// puts the toy car in the room on the start zone and flicks it toward the nearest standing
// zombie (it looks at the room as a person does, but the game finds the car only through its
// camera); in simulated mode it sets the distance and heading sliders and taps the virtual car,
// aiming at the nearest standing zombie, then at what stands of the sheds.
// Progress is saved by the game as always. Each level leaves a replay: the composited view as an
// H.264 MP4 at 10 frames a second, and a contact sheet of its key moments (the placed level, each
// push's start and end, the win panel).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/services/ServiceSettings.h"

namespace wreckroom {

enum class CarMode { Real, Simulated };
const char* carModeName(CarMode mode);  // "real", "simulated"

struct AutoplayOptions {
  std::filesystem::path assetsDir{};
  std::filesystem::path persistentDataDir{};
  services::ServiceSettings services{};
  int firstLevel = 1, lastLevel = 1;
  // Level files (made in the editor), listed after the catalogue's own levels.
  std::vector<std::filesystem::path> levelFiles{};
  CarMode mode = CarMode::Real;
  std::uint64_t seed = 1;  // the room's tremor and flicks, the game's random draws
  std::filesystem::path outDir{};
  std::string room = "living_room";
  // The phone's screen while it plays (the contact sheet's moments are of its size).
  int screenWidth = 360, screenHeight = 780;
  // The replay video's frames: this share of the screen each way (rounded to even sides), the
  // layout the screen's.
  float replayScale = 0.5f;
  int replayFramesPerSecond = 10;
  bool writeReplays = true;  // off: the run plays without drawing a frame (for measuring)
  float frameTime = 1.0f / 30.0f;
  int maxPushes = 8;  // pushes a level may take before the bot gives up on it
  float planeTimeout = 10.0f;
  float pushTimeout = 20.0f;  // game seconds from the flick until the round must have ended
};

struct LevelRecord {
  int level = 0;
  CarMode mode = CarMode::Real;
  bool won = false;
  int pushes = 0;
  int score = 0;
  int stars = 0;
  double gameSeconds = 0;  // from choosing the level to its end
  // Camera frames of the pushes in which the car was in view but the game had no car where it
  // is (its detector missed it, or nothing followed it).
  int detectorMisses = 0;
  std::string replay{};  // the MP4 file's name in the output folder; empty when no replay is written
};

struct AutoplayResult {
  std::vector<LevelRecord> levels{};
  std::string failure{};  // what stopped the run early, empty when every level was played
  double gameSeconds = 0;
  int cameraFrames = 0;
  int replayFrames = 0;
  std::vector<std::string> log{};  // the game's log of the run
};

// Registers every component type first. Creates `outDir` and writes the replays, contact sheets
// and summary.json there; progress lines go to `progress`. Throws std::invalid_argument for a bad
// range of levels.
AutoplayResult runAutoplay(const AutoplayOptions& options, std::ostream& progress);

// {"levels": [{"level": N, "mode": "real"|"simulated", "won": bool, "pushes": N, "score": N,
// "stars": N, "game_seconds": S, "detector_misses": N, "replay": "FILE.mp4"}, ...]}
std::string summaryJson(const std::vector<LevelRecord>& levels);

}  // namespace wreckroom
