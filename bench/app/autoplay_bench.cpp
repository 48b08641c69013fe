// bench_autoplay: how many times faster than real time the player bot plays the shipped levels 1-3,
// replay included (frames composited and encoded at 10 a second): in real-car mode (camera
// pictures at 30 a second, physics, game) and in simulated mode; and real-car mode without the
// replay, to show what the replay costs. Wall time includes setting up (GL context, scenes);
// processor time (every thread of the run) shows the work apart from what else the machine does.
// Software GL draws on LP_NUM_THREADS threads (2 unless set). A level not won ends its run there
// (the next one stays locked); the figures are of what was played.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/autoplay/Autoplay.h"

namespace {

// Seconds of processor time this process has used so far, in every thread.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Figures {
  double gameSeconds = 0, wallSeconds = 0, processorSeconds = 0;
  int cameraFrames = 0, replayFrames = 0;
  bool won = false;
};

constexpr int kLevels = 3;

Figures measure(wreckroom::CarMode mode, bool replay, const std::filesystem::path& scratch) {
  const std::string name = std::string(wreckroom::carModeName(mode)) + (replay ? "" : "-no-replay");
  std::filesystem::remove_all(scratch / name);
  wreckroom::AutoplayOptions options{.assetsDir = WRECKROOM_ASSETS_DIR,
                                     .persistentDataDir = scratch / name / "data",
                                     .firstLevel = 1,
                                     .lastLevel = kLevels,
                                     .mode = mode,
                                     .seed = 7,
                                     .outDir = scratch / name / "replay",
                                     .writeReplays = replay};
  options.services.analytics.consent = false;
  std::ostringstream progress;
  const auto start = std::chrono::steady_clock::now();
  const double processorAtStart = processorSeconds();
  const wreckroom::AutoplayResult r = wreckroom::runAutoplay(options, progress);
  Figures f{.gameSeconds = r.gameSeconds,
            .wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            .processorSeconds = processorSeconds() - processorAtStart,
            .cameraFrames = r.cameraFrames,
            .replayFrames = r.replayFrames};
  f.won = r.failure.empty() && static_cast<int>(r.levels.size()) == kLevels;
  for (const auto& level : r.levels) f.won = f.won && level.won;
  if (!r.failure.empty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), r.failure.c_str());
  return f;
}

}  // namespace

int main() {
  setenv("LP_NUM_THREADS", "2", 0);
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("bench_autoplay-" + std::to_string(getpid()));
  std::printf("levels 1-%d\n%-18s %8s %8s %8s %8s %8s %10s %8s\n", kLevels, "mode", "game s", "wall s", "cpu s", "camera",
              "replay", "x realtime", "target");
  const struct {
    wreckroom::CarMode mode;
    bool replay;
    double target;  // 0: none
  } runs[] = {{wreckroom::CarMode::Real, true, 2},
              {wreckroom::CarMode::Simulated, true, 10},
              {wreckroom::CarMode::Real, false, 0}};
  for (const auto& run : runs) {
    const Figures f = measure(run.mode, run.replay, scratch);
    const double factor = f.wallSeconds > 0 ? f.gameSeconds / f.wallSeconds : 0;
    const std::string name = std::string(wreckroom::carModeName(run.mode)) + (run.replay ? "" : " (no replay)");
    char target[16] = "-";
    if (run.target > 0) std::snprintf(target, sizeof target, "%.0fx", run.target);
    std::printf("%-18s %8.2f %8.2f %8.2f %8d %8d %10.2f %8s%s\n", name.c_str(), f.gameSeconds, f.wallSeconds,
                f.processorSeconds, f.cameraFrames, f.replayFrames, factor, target,
                f.won ? "" : "  (not every level won)");
  }
  std::filesystem::remove_all(scratch);
  return 0;
}
