// bench_tracking [--model FILE] [--flicks N] [--csv FILE]: flicks of the real toy car in the
// shipped rooms (five seeds a room by default, 20 flicks), each followed by the game from camera
// frame to car collider. Prints, over all frames with a collider, the collider's distance from
// the ideal point (where the ray through the car's true box centre meets the floor) and from the
// true contact point, as shares of the phone-to-car distance; the same over the roll alone (the
// flick to the car's true rest, without the half second of rest the stop is measured on); where
// the error comes from (the frames grouped by the detector's state and by the car's size in the
// picture); how many camera frames after the car truly came to rest the stationary detector said
// so; and how the collider did through forced drop-outs of 1 to 5 frames (the picture blanked
// mid-roll). --csv writes one row per frame for a closer look.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/tracking/TrackingRun.h"

namespace tr = wreckroom::tracking;

namespace {

// The detector's quality targets hold for cars at least this tall in the picture.
constexpr float kSmallCarPixels = 24;
// Misses in a row up to this many count as a short gap, the kind the drop-outs force.
constexpr int kShortGap = 5;

constexpr const char* kCsvHeader =
    "flick,room,seed,frame,time,detected,dropped,misses_in_row,score,distance,car_speed,visible_share,"
    "true_left,true_bottom,true_width,true_height,box_left,box_bottom,box_width,box_height,ideal_x,ideal_z,"
    "true_x,true_z,est_x,est_z,error,truth_error,car_stopped_true,car_stopped_est";

std::string csvFields(const std::optional<std::array<float, 4>>& box) {
  if (!box) return ",,,";
  char text[96];
  std::snprintf(text, sizeof text, "%.1f,%.1f,%.1f,%.1f", (*box)[0], (*box)[1], (*box)[2], (*box)[3]);
  return text;
}

void writeRow(std::ofstream& csv, int flick, const std::string& room, std::uint64_t seed, const tr::TrackedFrame& f,
              int missesInRow) {
  char text[256];
  std::snprintf(text, sizeof text, "%d,%s,%llu,%d,%.4f,%d,%d,%d,%.3f,%.4f,%.4f,%.3f,", flick, room.c_str(),
                static_cast<unsigned long long>(seed), f.frame, f.time, f.detected ? 1 : 0, f.dropped ? 1 : 0,
                missesInRow, f.score, f.distance, f.carSpeed, f.visibleShare);
  csv << text << csvFields(f.trueBox) << "," << csvFields(f.box) << ",";
  std::snprintf(text, sizeof text, "%.4f,%.4f,%.4f,%.4f,", f.ideal.x, f.ideal.y, f.truth.x, f.truth.y);
  csv << text;
  if (const auto e = f.idealError()) {
    std::snprintf(text, sizeof text, "%.4f,%.4f,%.5f,%.5f", f.estimate->x, f.estimate->y, *e, *f.truthError());
    csv << text;
  } else {
    csv << ",,,";
  }
  csv << "," << (f.carStoppedTrue ? 1 : 0) << "," << (f.carStoppedEstimate ? 1 : 0) << "\n";
}

// Errors of one group of frames, printed as a row of the breakdown.
struct Group {
  const char* name;
  std::vector<double> errors;
};

void printGroups(const char* title, const std::vector<Group>& groups, std::size_t all) {
  std::printf("%s\n", title);
  for (const Group& g : groups) {
    const tr::Spread s = tr::spreadOf(g.errors);
    const auto large = std::count_if(g.errors.begin(), g.errors.end(), [](double e) { return e > 0.025; });
    std::printf("  %-38s %4zu frames (%3.0f %%): median %5.2f %%, p95 %5.2f %%, %3td above 2.5 %%\n", g.name, s.count,
                all ? 100.0 * static_cast<double>(s.count) / static_cast<double>(all) : 0.0, s.median * 100,
                s.p95 * 100, large);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string model, csvPath;
  int flicks = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--model")) model = argv[i + 1];
    if (!std::strcmp(argv[i], "--flicks")) flicks = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--csv")) csvPath = argv[i + 1];
  }
  std::ofstream csv;
  if (!csvPath.empty()) {
    csv.open(csvPath);
    if (!csv) {
      std::fprintf(stderr, "cannot write %s\n", csvPath.c_str());
      return 1;
    }
    csv << kCsvHeader << "\n";
  }
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "bench_tracking_data";
  const std::vector<std::string> rooms{"living_room", "kitchen", "playroom", "garage"};
  std::vector<double> toIdeal, toTruth, rolling, bridged;
  std::vector<Group> byDetector{{"detected", {}},
                                {"forced drop-out", {}},
                                {"missed, 1-5 frames into the gap", {}},
                                {"missed, 6 or more frames into the gap", {}}};
  std::vector<Group> byPhase{{"rolling", {}}, {"at rest", {}}};
  std::vector<double> stopLatency;
  int missedStops = 0, frames = 0, detected = 0, dropRuns = 0, dropRunsBridged = 0;
  std::array<int, 2> carsInView{}, carsFound{};  // small, not small (forced drop-outs left out)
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
      int restFrame = -1, stopFrame = -1, missesInRow = 0;
      bool moved = true;  // the collider moved on through the drop-out
      tr::TrackedFrame f = run.flick(), before = f;
      while (!run.restedFor(15) && f.frame < 600) {
        before = f;
        f = run.next();
        ++frames;
        detected += f.detected ? 1 : 0;
        missesInRow = f.detected ? 0 : missesInRow + 1;
        if (csv.is_open()) writeRow(csv, n + 1, room, seed, f, missesInRow);
        if (f.trueBox && !f.dropped) {
          const std::size_t small = (*f.trueBox)[3] < kSmallCarPixels ? 0 : 1;
          ++carsInView[small];
          carsFound[small] += f.detected ? 1 : 0;
        }
        if (const auto e = f.idealError()) {
          toIdeal.push_back(*e);
          toTruth.push_back(*f.truthError());
          if (!f.carStoppedTrue) rolling.push_back(*e);
          if (f.dropped) bridged.push_back(*e);
          const std::size_t kind = f.detected ? 0 : f.dropped ? 1 : missesInRow <= kShortGap ? 2 : 3;
          byDetector[kind].errors.push_back(*e);
          byPhase[f.carStoppedTrue ? 1 : 0].errors.push_back(*e);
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
  const tr::Spread roll = tr::spreadOf(rolling), drop = tr::spreadOf(bridged);
  std::printf("frames %d, detected %d, with a collider %zu\n", frames, detected, ideal.count);
  std::printf(
      "collider to ideal point: median %.2f %%, p95 %.2f %% of the phone-to-car distance (targets 1 %%, 2.5 %%)\n",
      ideal.median * 100, ideal.p95 * 100);
  std::printf("collider to true contact point: median %.2f %%, p95 %.2f %%\n", truth.median * 100, truth.p95 * 100);
  std::printf("the roll alone (%zu frames, flick to true rest): collider to ideal point median %.2f %%, p95 %.2f %%\n",
              roll.count, roll.median * 100, roll.p95 * 100);
  printGroups("collider to ideal point by the detector's state:", byDetector, ideal.count);
  printGroups("collider to ideal point by the car's motion:", byPhase, ideal.count);
  auto share = [](int found, int seen) { return seen ? 100.0 * found / seen : 0.0; };
  std::printf("car found in %d of %d frames (%.0f %%) while under %.0f px tall, %d of %d (%.0f %%) from there up\n",
              carsFound[0], carsInView[0], share(carsFound[0], carsInView[0]), kSmallCarPixels, carsFound[1],
              carsInView[1], share(carsFound[1], carsInView[1]));
  std::printf(
      "IsCarStopped after the true rest: median %.0f, worst (p95) %.0f frames over %zu flicks; never in %d "
      "(target within 10)\n",
      stop.median, stop.p95, stop.count, missedStops);
  std::printf("forced drop-outs: %d of %d bridged by prediction; error in dropped frames median %.2f %%, p95 %.2f %%\n",
              dropRunsBridged, dropRuns, drop.median * 100, drop.p95 * 100);
  return 0;
}
