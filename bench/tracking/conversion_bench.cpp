// The cost of turning one 640 x 480 camera picture into the detector's 300 x 300 input (resize
// with the portrait turn, read back, copy into the tensor), printed next to one model run on two
// threads: the model writer's usual 300 x 300 mobile detector (uint8) unless a file is given.
// Target: the conversion under a tenth of a model run.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "modelwriter/Calibration.h"
#include "platform/engine/Log.h"
#include "platform/render/Texture.h"
#include "support/Timing.h"
#include "tracking/GpuDelegate.h"
#include "tracking/Interpreter.h"
#include "tracking/TextureToTensor.h"

namespace {

using bench::medianMilliseconds;

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int run(int argc, char** argv) {
  const int conversionRuns = 201, modelRuns = 31;

  // A camera picture as the camera feed leaves it: RGBA, bottom row first, uploaded.
  render::Texture2D camera(640, 480, render::TextureFormat::RGBA32);
  std::uint8_t* p = camera.rawTextureData().data();
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x, p += 4) {
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = 255;
    }
  }
  camera.apply();

  wreckroom::TextureToTensor t2t;
  wreckroom::ImageTensor<std::int8_t> tensor(300, 300, 3);
  wreckroom::ResizeOptions portrait{.width = 300, .height = 300, .rotationDegree = 90};
  const auto convert = [&] { t2t.ToTensor(t2t.Resize(camera, portrait), tensor); };
  convert();
  const double conversionMs = medianMilliseconds(conversionRuns, convert);

  engine::Log log;
  wreckroom::InterpreterOptions options;
  options.threads = 2;
  options.gpuDelegate = std::make_unique<wreckroom::GpuDelegate>();
  wreckroom::Interpreter interpreter(
      argc > 1 ? readFile(argv[1]) : wreckroom::modelwriter::demoModel("mobile-ssd-300-uint8"), std::move(options),
      log);
  interpreter.AllocateTensors();
  interpreter.SetInputTensorData(0, std::span<const std::int8_t>(tensor.data));
  interpreter.Invoke();
  const double modelMs = medianMilliseconds(modelRuns, [&] { interpreter.Invoke(); });

  const double ratio = conversionMs / modelMs;
  std::printf("conversion 640x480 -> 300x300x3 (resize, turn, read back, copy): median %.3f ms over %d runs\n",
              conversionMs, conversionRuns);
  std::printf("model run, 2 threads: median %.3f ms over %d runs\n", modelMs, modelRuns);
  std::printf("conversion / model run: %.4f (target < 0.1: %s)\n", ratio, ratio < 0.1 ? "met" : "NOT met");
  return ratio < 0.1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_tracking_conversion: %s\n", e.what());
    return 2;
  }
}
