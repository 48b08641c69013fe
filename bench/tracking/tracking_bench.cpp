// bench_tracking [--model FILE] [--flicks N]: flicks of the real toy car in the shipped rooms
// (five seeds a room by default, 20 flicks), each followed by the game from camera frame to car
// collider. Prints, over all frames with a collider, the collider's distance from the ideal
// point (where the ray through the car's true box centre meets the floor) and from the true
// contact point, as shares of the phone-to-car distance; how many camera frames after the car
// truly came to rest the stationary detector said so; and how the collider did through forced
// drop-outs of 1 to 5 frames (the picture blanked mid-roll).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/tracking/TrackingRun.h"

namespace tr = wreckroom::tracking;

int main(int argc, char** argv) {
  std::string model;
  int flicks = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--model")) model = argv[i + 1];
    if (!std::strcmp(argv[i], "--flicks")) flicks = std::max(1, std::atoi(argv[i + 1]));
  }
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "bench_tracking_data";
  const std::vector<std::string> rooms{"living_room", "kitchen", "playroom", "garage"};
  std::vector<double> toIdeal, toTruth, bridged;
  std::vector<double> stopLatency;
  int missedStops = 0, frames = 0, detected = 0, dropRuns = 0, dropRunsBridged = 0;
  for (int n = 0; n < flicks; ++n) {
    const std::string& room = rooms[static_cast<std::size_t>(n) % rooms.size()];
    const auto seed = static_cast<std::uint64_t>(101 + n);
    // Every other flick loses the car for 1 to 5 frames, 8 frames after the flick.
    const int drop = n % 2 ? 1 + (n / 2) % 5 : 0;
    std::set<int> dropFrames;
    for (int f = 0; f < drop; ++f) dropFrames.insert(8 + f);
    try {
      tr::TrackingRun run({.assetsDir = WRECKROOM_ASSETS_DIR,
                           .persistentDataDir = data,
                           .room = room,
                           .seed = seed,
                           .model = model,
                           .dropFrames = dropFrames});
      int restFrame = -1, stopFrame = -1;
      bool moved = true;  // the collider moved on through the drop-out
      tr::TrackedFrame f = run.flick(), before = f;
      while (!run.restedFor(15) && f.frame < 600) {
        before = f;
        f = run.next();
        ++frames;
        detected += f.detected ? 1 : 0;
        if (const auto e = f.idealError()) {
          toIdeal.push_back(*e);
          toTruth.push_back(*f.truthError());
          if (f.dropped) bridged.push_back(*e);
        }
        if (f.dropped && before.estimate && f.estimate && *before.estimate == *f.estimate && !before.carStoppedTrue)
          moved = false;
        if (f.carStoppedTrue && restFrame < 0) restFrame = f.frame;
        if (!f.carStoppedTrue) restFrame = -1;
        if (restFrame >= 0 && f.carStoppedEstimate && stopFrame < restFrame) stopFrame = f.frame;
      }
      if (restFrame >= 0 && stopFrame >= restFrame)
        stopLatency.push_back(stopFrame - restFrame);
      else
        ++missedStops;
      if (drop) {
        ++dropRuns;
        dropRunsBridged += moved ? 1 : 0;
      }
      std::printf("flick %2d %-12s seed %3llu: %3d frames, drop-out %d\n", n + 1, room.c_str(),
                  static_cast<unsigned long long>(seed), f.frame, drop);
    } catch (const std::exception& e) {
      std::printf("flick %2d %-12s seed %3llu failed: %s\n", n + 1, room.c_str(), static_cast<unsigned long long>(seed),
                  e.what());
    }
  }
  const tr::Spread ideal = tr::spreadOf(toIdeal), truth = tr::spreadOf(toTruth), stop = tr::spreadOf(stopLatency);
  const tr::Spread drop = tr::spreadOf(bridged);
  std::printf("frames %d, detected %d, with a collider %zu\n", frames, detected, ideal.count);
  std::printf(
      "collider to ideal point: median %.2f %%, p95 %.2f %% of the phone-to-car distance (targets 1 %%, 2.5 %%)\n",
      ideal.median * 100, ideal.p95 * 100);
  std::printf("collider to true contact point: median %.2f %%, p95 %.2f %%\n", truth.median * 100, truth.p95 * 100);
  std::printf(
      "IsCarStopped after the true rest: median %.0f, worst (p95) %.0f frames over %zu flicks; never in %d "
      "(target within 10)\n",
      stop.median, stop.p95, stop.count, missedStops);
  std::printf("forced drop-outs: %d of %d bridged by prediction; error in dropped frames median %.2f %%, p95 %.2f %%\n",
              dropRunsBridged, dropRuns, drop.median * 100, drop.p95 * 100);
  return 0;
}
