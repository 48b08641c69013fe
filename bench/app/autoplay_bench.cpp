// bench_autoplay: how many times faster than real time the player bot plays level 1, replay
// included (frames composited and encoded at 10 a second): in real-car mode (camera pictures at 30
// a second, physics, game) and in simulated mode. Software GL draws on LP_NUM_THREADS threads (2
// unless set).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/autoplay/Autoplay.h"

namespace {

struct Figures {
  double gameSeconds = 0, wallSeconds = 0;
  int cameraFrames = 0, replayFrames = 0;
  bool won = false;
};

Figures measure(wreckroom::CarMode mode, const std::filesystem::path& scratch) {
  const std::string name = wreckroom::carModeName(mode);
  std::filesystem::remove_all(scratch / name);
  wreckroom::AutoplayOptions options{.assetsDir = WRECKROOM_ASSETS_DIR,
                                     .persistentDataDir = scratch / name / "data",
                                     .mode = mode,
                                     .seed = 7,
                                     .outDir = scratch / name / "replay"};
  options.services.analytics.consent = false;
  std::ostringstream progress;
  const auto start = std::chrono::steady_clock::now();
  const wreckroom::AutoplayResult r = wreckroom::runAutoplay(options, progress);
  Figures f{.gameSeconds = r.gameSeconds,
            .wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            .cameraFrames = r.cameraFrames,
            .replayFrames = r.replayFrames};
  f.won = r.failure.empty() && !r.levels.empty() && r.levels[0].won;
  if (!r.failure.empty()) std::fprintf(stderr, "%s: %s\n%s", name.c_str(), r.failure.c_str(), progress.str().c_str());
  return f;
}

}  // namespace

int main() {
  setenv("LP_NUM_THREADS", "2", 0);
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("bench_autoplay-" + std::to_string(getpid()));
  int status = 0;
  std::printf("%-10s %8s %8s %8s %8s %10s %8s\n", "mode", "game s", "wall s", "camera", "replay", "x realtime",
              "target");
  for (const auto& [mode, target] :
       {std::pair{wreckroom::CarMode::Real, 2.0}, std::pair{wreckroom::CarMode::Simulated, 10.0}}) {
    const Figures f = measure(mode, scratch);
    const double factor = f.wallSeconds > 0 ? f.gameSeconds / f.wallSeconds : 0;
    std::printf("%-10s %8.2f %8.2f %8d %8d %10.2f %7.0fx%s\n", wreckroom::carModeName(mode), f.gameSeconds,
                f.wallSeconds, f.cameraFrames, f.replayFrames, factor, target, f.won ? "" : "  (level not won)");
    if (!f.won) status = 1;
  }
  std::filesystem::remove_all(scratch);
  return status;
}
