/*
 * Collects the value ranges of a float model's computed tensors over sample pictures and feeds
 * them to the quantiser. calibrate exposes operator results as model outputs, passes each picture
 * to the TensorFlow Lite interpreter and merges minimum and maximum per tensor index.
 * calibratedModel joins that to quantiseModel, and calibrationPictures makes samples from a seed.
 * Failures end in exceptions.
 */
#include "modelwriter/Calibration.h"

#include <tensorflow/lite/c/c_api.h>
#include <tensorflow/lite/c/c_api_experimental.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>

#include "ModelFile.h"

namespace wreckroom::modelwriter {
namespace {

// The runtime's messages, kept for the error that ends a failed calibration.
void collect(void* messages, const char* format, va_list args) {
  // vsnprintf stays within the buffer, so a message is cut after 511 characters.
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
  static_cast<std::string*>(messages)->append(std::string(line) + "\n");
}

// Holds the TensorFlow Lite handles together with what they point to. The model reads the bytes in
// place, so file has to live as long as model; the error reporters keep the address of messages.
struct Runtime {
  std::string messages;
  std::vector<std::uint8_t> file;
  TfLiteModel* model = nullptr;
  TfLiteInterpreterOptions* options = nullptr;
  TfLiteInterpreter* interpreter = nullptr;

  explicit Runtime(std::vector<std::uint8_t> bytes) : file(std::move(bytes)) {
    model = TfLiteModelCreateWithErrorReporter(file.data(), file.size(), collect, &messages);
    options = TfLiteInterpreterOptionsCreate();
    TfLiteInterpreterOptionsSetNumThreads(options, 2);
    TfLiteInterpreterOptionsSetErrorReporter(options, collect, &messages);
    if (model) interpreter = TfLiteInterpreterCreate(model, options);
    // Also catches a model that did not load, since interpreter then stays null.
    if (!interpreter) fail("the model runtime cannot run the float model");
  }
  ~Runtime() {
    TfLiteInterpreterDelete(interpreter);
    TfLiteInterpreterOptionsDelete(options);
    TfLiteModelDelete(model);
  }
  // A copy would delete the same handles a second time.
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  [[noreturn]] void fail(const std::string& what) const { throw std::runtime_error(what + ": " + messages); }
};

}  // namespace

TensorRanges calibrate(std::span<const std::uint8_t> floatModel, const std::vector<Picture>& pictures, Quant input) {
  // Every tensor an operator writes becomes an output, so one run shows them all.
  std::vector<int> computed;
  {
    const std::unique_ptr<schema::ModelT> model = unpack(floatModel);
    for (const auto& op : model->subgraphs[0]->operators)
      computed.insert(computed.end(), op->outputs.begin(), op->outputs.end());
  }
  // The loop over outputs relies on this order: output o is tensor computed[o].
  Runtime runtime(withOutputs(floatModel, computed));
  if (TfLiteInterpreterGetInputTensorCount(runtime.interpreter) != 1)
    throw std::runtime_error("calibration takes a model with one picture input");
  TfLiteTensor* in = TfLiteInterpreterGetInputTensor(runtime.interpreter, 0);
  if (TfLiteTensorType(in) != kTfLiteFloat32) throw std::runtime_error("calibration takes a float32 model");

  TensorRanges ranges;
  std::vector<float> real;
  // No pictures gives an empty result, not an error.
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    // Compares bytes: a picture has one per value, the input four. A 2 by 2 picture with 3
    // channels has 12 values and needs a 48-byte input.
    if (pictures[p].size() * sizeof(float) != TfLiteTensorByteSize(in))
      throw std::runtime_error("calibration picture " + std::to_string(p) + " does not fit the model's input");
    real.clear();
    // Undoes the input quantisation, so the float model gets the real values the bytes stand for.
    // With scale 0.0078125 and zero point 128, byte 192 becomes 0.5.
    for (const std::uint8_t b : pictures[p]) real.push_back(input.scale * static_cast<float>(b - input.zeroPoint));
    if (TfLiteTensorCopyFromBuffer(in, real.data(), real.size() * sizeof(float)) != kTfLiteOk ||
        TfLiteInterpreterInvoke(runtime.interpreter) != kTfLiteOk)
      runtime.fail("the float model failed on calibration picture " + std::to_string(p));
    for (std::size_t o = 0; o < computed.size(); ++o) {
      const TfLiteTensor* out = TfLiteInterpreterGetOutputTensor(runtime.interpreter, static_cast<std::int32_t>(o));
      // Tensors of other types get no entry in the result.
      if (TfLiteTensorType(out) != kTfLiteFloat32) continue;
      const auto* values = static_cast<const float*>(TfLiteTensorData(out));
      const std::size_t count = TfLiteTensorByteSize(out) / sizeof(float);
      // With no elements, minmax_element returns the end pointer, which must not be read.
      if (count == 0) continue;
      const auto [lo, hi] = std::minmax_element(values, values + count);
      // The first picture makes the entry and later ones can only widen it: [-1, 2] followed by
      // [0, 5] gives [-1, 5].
      auto [entry, fresh] = ranges.try_emplace(computed[o], TensorRange{*lo, *hi});
      if (!fresh) entry->second = {std::min(entry->second.min, *lo), std::max(entry->second.max, *hi)};
    }
  }
  return ranges;
}

std::vector<std::uint8_t> calibratedModel(std::span<const std::uint8_t> floatModel,
                                          const std::vector<Picture>& pictures, const QuantiseOptions& options) {
  // The same options.input converts the pictures and goes to the quantiser, so both work with one
  // input scale.
  return quantiseModel(floatModel, calibrate(floatModel, pictures, options.input), options);
}

std::vector<Picture> calibrationPictures(int width, int height, int count, unsigned seed) {
  // One generator serves all draws in order, so adding or moving a draw changes everything made
  // after it.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  std::vector<Picture> pictures;
  for (int p = 0; p < count; ++p) {
    Picture picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    // Rows follow each other with three bytes per pixel: at width 4, pixel (1, 2) starts at byte
    // (2 * 4 + 1) * 3 = 27.
    const auto pixel = [&](int x, int y) {
      return &picture[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                      3];
    };
    // A background from one corner's colour to the opposite's, with a little noise.
    float from[3], to[3];
    for (int c = 0; c < 3; ++c) from[c] = 255 * unit(random), to[c] = 255 * unit(random);
    // Centred by the -0.5 below, so the strongest noise shifts a value by at most 20 either way.
    const float noise = 40 * unit(random);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Runs from 0 at the first pixel to just under 1 at the last; in a 4 by 4 picture that one
        // gets 0.75.
        const float t = (static_cast<float>(x) / w + static_cast<float>(y) / h) / 2;
        for (int c = 0; c < 3; ++c) {
          const float v = from[c] + (to[c] - from[c]) * t + noise * (unit(random) - 0.5f);
          // Noise can leave the byte range, and converting such a float to uint8_t is undefined,
          // hence the clamp.
          pixel(x, y)[c] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
        }
      }
    // Rectangles and ellipses in flat colours.
    const int shapes = 2 + static_cast<int>(random() % 5);
    // Two to six shapes; later ones cover earlier ones.
    for (int s = 0; s < shapes; ++s) {
      const float cx = unit(random) * w, cy = unit(random) * h;
      // Half-sizes of 5 to 35 percent of the picture, not zero because dx and dy are divided by
      // them.
      const float rx = (0.05f + 0.3f * unit(random)) * w, ry = (0.05f + 0.3f * unit(random)) * h;
      const bool ellipse = random() % 2 == 0;
      std::uint8_t colour[3];
      for (std::uint8_t& c : colour) c = static_cast<std::uint8_t>(random() % 256);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          // Distances in units of the half-size, so 1 is the edge. At dx = dy = 0.8 a rectangle
          // covers the pixel, but an ellipse does not, as 1.28 exceeds 1.
          const float dx = (static_cast<float>(x) - cx) / rx, dy = (static_cast<float>(y) - cy) / ry;
          if (ellipse ? dx * dx + dy * dy <= 1 : std::abs(dx) <= 1 && std::abs(dy) <= 1)
            std::memcpy(pixel(x, y), colour, 3);
        }
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

}  // namespace wreckroom::modelwriter
