#pragma once
// A small model in the detector's shape whose outputs can be worked out from its input: for each
// of its ten input rows (row 0 the picture's top row) with pixel bytes (R, G, B),
//   box   = (top R/250, left G/250, bottom B/250, right (G + B)/350),
//   class = G/10 − 1,
//   score = B/250.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modelwriter/ModelWriter.h"

namespace wreckroom::test {

// Probe picture rows, top first: the first decodes to the box t 0.2, l 0.1, b 0.6, r 0.5 with
// class output 1.5 and score 0.6; the next two have class outputs 2.9 and -0.5.
inline const std::vector<std::array<std::uint8_t, 3>> kProbeRows{
    {50, 25, 150}, {0, 39, 0},    {0, 5, 0},     {30, 41, 130}, {40, 44, 140},
    {50, 47, 150}, {60, 50, 160}, {70, 53, 170}, {80, 56, 180}, {90, 59, 190}};

struct ProbeOptions {
  bool floatInput = false;  // a model the runner cannot fill: 4-byte input elements
  int boxValues = 4;        // per row of the box output; the runner reads exactly 4
  std::string extraOp;      // a custom operator appended on the way, "" for none
  float classFactor = 1;    // multiplies the class output
};

inline std::vector<std::uint8_t> probeModel(const ProbeOptions& o = {}) {
  namespace mw = wreckroom::modelwriter;
  mw::ModelBuilder b;
  const int image = o.floatInput ? b.tensor("image", mw::TensorType::Float32, {1, 10, 1, 3})
                                 : b.tensor("image", mw::TensorType::UInt8, {1, 10, 1, 3}, mw::Quant{1, 0});
  int pixels = image;
  if (!o.floatInput) {
    pixels = b.tensor("pixels", mw::TensorType::Float32, {1, 10, 1, 3});
    b.op(mw::Builtin::Dequantize, {image}, {pixels});
  }
  if (!o.extraOp.empty()) {
    const int passed = b.tensor("passed", mw::TensorType::Float32, {1, 10, 1, 3});
    b.custom(o.extraOp, {pixels}, {passed});
    pixels = passed;
  }
  // One 1 x 1 convolution per output: weights [out, 1, 1, 3] over (R, G, B).
  const auto head = [&](const std::string& name, const std::vector<float>& weights, const std::vector<float>& bias,
                        const std::vector<std::int32_t>& shape) {
    const int n = static_cast<int>(bias.size());
    const int conv = b.tensor(name + "/conv", mw::TensorType::Float32, {1, 10, 1, n});
    b.conv2d(pixels, b.constant(name + "/weights", {n, 1, 1, 3}, weights), b.constant(name + "/bias", {n}, bias), conv);
    const int out = b.tensor(name, mw::TensorType::Float32, shape);
    b.reshape(conv, out, shape);
    return out;
  };
  const float k = 1.0f / 250, q = 1.0f / 350;
  std::vector<float> boxWeights{k, 0, 0, 0, k, 0, 0, 0, k, 0, q, q};
  boxWeights.resize(static_cast<std::size_t>(o.boxValues) * 3);
  const int boxes =
      head("boxes", boxWeights, std::vector<float>(static_cast<std::size_t>(o.boxValues)), {1, 10, o.boxValues});
  int classes = head("classes", {0, 0.1f, 0}, {-1}, {1, 10});
  if (o.classFactor != 1) {
    const std::vector<float> factor{o.classFactor};
    const int scaled = b.tensor("classes/scaled", mw::TensorType::Float32, {1, 10});
    b.mul(classes, b.constant("classes/factor", {1}, factor), scaled);
    classes = scaled;
  }
  const int scores = head("scores", {0, 0, k}, {0}, {1, 10});
  b.inputs({image});
  b.outputs({boxes, classes, scores});
  return b.finish();
}

}  // namespace wreckroom::test
