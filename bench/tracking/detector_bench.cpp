// bench_detector: the toy-car detector's quality on data set folders (frames from seeds never
// used in training), run the way the game runs it: the camera picture as the camera feed keeps it,
// the runner's own conversion turned for the screen's orientation, the best of its ten results
// taken when it scores at least the detector's threshold. Prints recall, false detections on
// frames without a car, the box-centre error in camera pixels, and the model's run time on two
// threads beside that of the writer-made 300 x 300 mobile detector.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CApiModel.h"
#include "modelwriter/Calibration.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/render/Png.h"
#include "support/Timing.h"
#include "tracking/SSD.h"
#include "training/DetectorData.h"

namespace {

namespace fs = std::filesystem;
namespace training = wreckroom::training;
using training::Box;

// The detector's score threshold and what counts as a car it must find.
constexpr float kScoreThreshold = 0.5f;
constexpr float kMinVisible = 0.6f;
constexpr float kMinHeightPixels = 24;
constexpr float kMatchIoU = 0.5f;

struct Args {
  std::string model;
  std::vector<std::string> dataSets;
  engine::ScreenOrientation orientation = engine::ScreenOrientation::Portrait;
  int timingRuns = 200;
};

Args parse(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--orientation" && i + 1 < argc) {
      const auto o = training::orientationNamed(argv[++i]);
      if (!o) throw std::runtime_error(std::string("unknown orientation ") + argv[i]);
      a.orientation = *o;
    } else if (arg == "--runs" && i + 1 < argc) {
      a.timingRuns = std::max(1, std::atoi(argv[++i]));
    } else if (a.model.empty()) {
      a.model = arg;
    } else {
      a.dataSets.push_back(arg);
    }
  }
  if (a.model.empty() || a.dataSets.empty())
    throw std::runtime_error(
        "usage: bench_detector MODEL.tflite DATA_DIR... [--orientation portrait|portrait_upside_down|"
        "landscape_left|landscape_right] [--runs N]");
  return a;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const double at = p * static_cast<double>(v.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(at));
  const std::size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
}

// The detector's choice: the highest score, the first of equals.
const wreckroom::SSD::Result& best(const std::array<wreckroom::SSD::Result, 10>& results) {
  const wreckroom::SSD::Result* b = &results[0];
  for (const auto& r : results)
    if (r.score > b->score) b = &r;
  return *b;
}

// A result's rectangle (origin bottom-left, y its top edge) as a box in camera pixels.
Box cameraBox(const render::Rect& rect, const training::View& view, int width, int height) {
  const Box model{rect.x, 1 - rect.y, rect.x + rect.width, 1 - rect.y + rect.height};
  return training::inPixels(view.toCamera(model), width, height);
}

// Median milliseconds of one model run on two threads, on a frame with a car as the model sees it.
double modelRunMs(const std::vector<std::uint8_t>& file, const render::Texture& frame, const training::View& view,
                  int runs) {
  reference::CApiModel model(file, 2);
  const std::vector<std::uint32_t>& shape = model.inputs().at(0).shape;
  if (shape.size() != 4 || shape[1] != shape[2] || shape[3] != 3)
    throw std::runtime_error("the model does not take a square RGB picture");
  const std::vector<std::vector<std::uint8_t>> inputs{training::modelInput(frame, view, static_cast<int>(shape[1]))};
  for (int i = 0; i < 5; ++i) model.invoke(inputs);  // packing and thread start-up
  return bench::medianMilliseconds(runs, [&] { model.invoke(inputs); });
}

int run(const Args& args) {
  std::vector<training::TruthFrame> frames;
  for (const std::string& folder : args.dataSets) {
    const auto set = training::readDataSet(folder);
    frames.insert(frames.end(), set.begin(), set.end());
  }
  engine::Log log;
  const engine::Files files(fs::current_path(), engine::Files::defaultPersistentDataPath(),
                            engine::PlatformKind::LinuxPlayer);
  wreckroom::SSD ssd(files, log, fs::absolute(args.model).string());
  const int size = ssd.ResizeOptions().width;

  int cars = 0, found = 0, empty = 0, falseDetections = 0, smallOrHidden = 0;
  // Recall by the car's height in the picture: where a detector falls short, it is the small ones.
  const std::vector<float> bands{kMinHeightPixels, 48, 96, 1e9f};
  std::vector<int> bandCars(bands.size() - 1), bandFound(bands.size() - 1);
  const auto bandOf = [&](float height) {
    return static_cast<std::size_t>(std::upper_bound(bands.begin(), bands.end(), height) - bands.begin() - 1);
  };
  std::vector<double> centreErrors, runnerMs;
  std::unique_ptr<render::Texture2D> timingFrame;
  std::optional<training::View> timingView;
  for (const training::TruthFrame& frame : frames) {
    std::unique_ptr<render::Texture2D> picture = render::loadPng(frame.picture);
    const engine::ScreenOrientation orientation = training::frameOrientation(frame, args.orientation);
    const training::ConversionTurn turn = training::conversionTurn(orientation);
    wreckroom::ResizeOptions options = ssd.ResizeOptions();
    options.rotationDegree = turn.rotationDegree;
    options.flipX = turn.flipX;
    options.flipY = turn.flipY;
    ssd.ResizeOptions(options);
    runnerMs.push_back(bench::medianMilliseconds(1, [&] { ssd.Invoke(*picture); }));
    const wreckroom::SSD::Result& chosen = best(ssd.GetResults());
    const bool accepted = chosen.score >= kScoreThreshold;
    const training::View view = training::View::forOrientation(orientation);
    if (!timingFrame && frame.carBox) {
      timingView = view;
      timingFrame = std::move(picture);
      picture = render::loadPng(frame.picture);
    }

    if (!frame.carBox || frame.carVisible <= 0) {  // out of view, or wholly hidden
      ++empty;
      falseDetections += accepted;
      continue;
    }
    if (frame.carVisible < kMinVisible || frame.carBox->height() < kMinHeightPixels) {
      ++smallOrHidden;
      continue;
    }
    ++cars;
    ++bandCars[bandOf(frame.carBox->height())];
    if (!accepted) continue;
    const Box detected = cameraBox(chosen.rect, view, picture->width(), picture->height());
    if (training::intersectionOverUnion(detected, *frame.carBox) < kMatchIoU) continue;
    ++found;
    ++bandFound[bandOf(frame.carBox->height())];
    centreErrors.push_back(
        std::hypot(detected.centreX() - frame.carBox->centreX(), detected.centreY() - frame.carBox->centreY()));
  }
  if (!timingFrame) throw std::runtime_error("the data sets hold no frame with a car");

  const std::vector<std::uint8_t> file = reference::readFile(args.model);
  const double modelMs = modelRunMs(file, *timingFrame, *timingView, args.timingRuns);
  const double mobileMs = modelRunMs(wreckroom::modelwriter::demoModel("mobile-ssd-300-uint8"), *timingFrame,
                                     *timingView, std::max(10, args.timingRuns / 10));

  std::printf("model: %s (%d x %d input), orientation %s unless a frame names its own\n", args.model.c_str(), size,
              size, training::orientationName(args.orientation).c_str());
  std::printf(
      "frames: %zu; cars at least %.0f %% visible and %.0f px tall: %d; other cars (not scored): %d; "
      "frames without a car: %d\n",
      frames.size(), kMinVisible * 100, kMinHeightPixels, cars, smallOrHidden, empty);
  std::printf("recall at IoU >= %.1f: %.4f (%d of %d; target >= 0.97)\n", kMatchIoU,
              cars ? static_cast<double>(found) / cars : NAN, found, cars);
  for (std::size_t b = 0; b + 1 < bands.size(); ++b) {
    const std::string upTo = b + 2 < bands.size() ? std::to_string(static_cast<int>(bands[b + 1])) + " px" : "up";
    std::printf("  cars %d px to %s tall: %.4f (%d of %d)\n", static_cast<int>(bands[b]), upTo.c_str(),
                bandCars[b] ? static_cast<double>(bandFound[b]) / bandCars[b] : NAN, bandFound[b], bandCars[b]);
  }
  std::printf("frames without a car with a detection >= %.1f: %.2f %% (%d of %d; target <= 2 %%)\n", kScoreThreshold,
              empty ? 100.0 * falseDetections / empty : NAN, falseDetections, empty);
  std::printf("box-centre error, camera pixels: median %.2f (target <= 3), 95th percentile %.2f (target <= 8)\n",
              percentile(centreErrors, 0.5), percentile(centreErrors, 0.95));
  std::printf(
      "model run, 2 threads: median %.2f ms (target <= 4); writer-made 300 x 300 mobile detector %.2f ms; "
      "ratio %.2f\n",
      modelMs, mobileMs, modelMs / mobileMs);
  std::printf("the game's runner per frame (conversion and model): median %.2f ms\n", percentile(runnerMs, 0.5));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parse(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_detector: %s\n", e.what());
    return 1;
  }
}
