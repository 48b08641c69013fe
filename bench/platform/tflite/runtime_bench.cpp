// Runs a detection model on one 300 x 300 picture with the project's runtime (through the C API,
// two threads) and with Arm NN's reference backend, in one process, and prints the median time of
// each, their ratio, the model's multiply-accumulates and the achieved rate. The model is the model
// writer's usual 300 x 300 mobile detector, calibrated and quantised to uint8, unless a file is
// given.
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ArmnnReference.h"
#include "CApiModel.h"
#include "modelwriter/Calibration.h"
#include "support/Timing.h"

namespace {

using bench::medianMilliseconds;

int run(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "writer-made mobile-ssd-300-uint8";
  const int projectRuns = 50, referenceRuns = 3, threads = 2;

  const std::vector<std::uint8_t> file =
      argc > 1 ? reference::readFile(argv[1]) : wreckroom::modelwriter::demoModel("mobile-ssd-300-uint8");
  reference::CApiModel project(file, threads);
  const reference::ArmnnModel armnn(file);
  const reference::Tensor& in = project.inputs().at(0);
  if (in.shape != std::vector<std::uint32_t>{1, 300, 300, 3} || in.type != reference::ElementType::UInt8)
    throw std::runtime_error("the model does not take one 300 x 300 RGB picture of bytes");

  std::mt19937 noise(300);
  std::vector<std::vector<std::uint8_t>> picture(1, std::vector<std::uint8_t>(300 * 300 * 3));
  for (std::uint8_t& v : picture[0]) v = static_cast<std::uint8_t>(noise());

  for (int i = 0; i < 3; ++i) project.invoke(picture);  // first runs pay for packing and thread start-up
  const double projectMs = medianMilliseconds(projectRuns, [&] { project.invoke(picture); });
  const double referenceMs = medianMilliseconds(referenceRuns, [&] { armnn.run(picture); });
  const double macs = static_cast<double>(armnn.multiplyAccumulates());

  std::printf("model: %s\n", name.c_str());
  std::printf("multiply-accumulates per run (convolutions and depthwise convolutions): %.0f (%.3f G)\n", macs,
              macs / 1e9);
  std::printf("project runtime, %d threads: median %.2f ms over %d runs\n", threads, projectMs, projectRuns);
  std::printf("reference backend CpuRef: median %.1f ms over %d runs\n", referenceMs, referenceRuns);
  std::printf("ratio reference / project: %.0f (target at least 300)\n", referenceMs / projectMs);
  std::printf("project runtime rate: %.1f GMAC/s\n", macs / (projectMs * 1e-3) / 1e9);
  // The picture-to-input conversion figure is bench_tracking_conversion's.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "runtime_bench: %s\n", e.what());
    return 1;
  }
}
