// Built-in model descriptions: small single-shot detectors with seeded weights, in uint8 and in
// float32, that use every operator the runtime runs.
#include <functional>
#include <map>
#include <random>
#include <stdexcept>

#include "modelwriter/ModelWriter.h"

namespace wreckroom::modelwriter {
namespace {

// Tensors of one detector, quantised or not, with weights drawn from a fixed seed.
class Detector {
 public:
  explicit Detector(bool quantised) : m_quantised(quantised), m_random(2024) {}

  std::vector<std::uint8_t> build() {
    const Quant image{1.0f / 128, 128}, relu6{6.0f / 255, 0}, head{0.05f, 128};
    const int input = activation("image", {1, 16, 16, 3}, image);
    const int features = activation("features", {1, 8, 8, 8}, relu6);
    m_model.conv2d(input, weights("features/weights", {8, 3, 3, 3}), bias("features/bias", 8, image.scale), features,
                   {.strideH = 2, .strideW = 2, .activation = Activation::Relu6});
    const int depthwise = activation("depthwise", {1, 8, 8, 8}, relu6);
    m_model.depthwiseConv2d(features, weights("depthwise/weights", {1, 3, 3, 8}), bias("depthwise/bias", 8, relu6.scale),
                            depthwise, {.activation = Activation::Relu6});
    const int residual = activation("residual", {1, 8, 8, 8}, relu6);
    m_model.add(features, depthwise, residual, Activation::Relu6);
    const int pooled = activation("pooled", {1, 4, 4, 8}, relu6);
    m_model.maxPool2d(residual, pooled);

    std::vector<int> boxes, classes;
    for (const auto& [source, cells] : {std::pair{residual, 8}, std::pair{pooled, 4}}) {
      const std::string level = std::to_string(cells);
      boxes.push_back(predictor("boxes_" + level, source, cells, 4, relu6.scale, head));
      classes.push_back(predictor("classes_" + level, source, cells, 2, relu6.scale, head));
    }
    const int anchorsTotal = 8 * 8 + 4 * 4;
    const int boxEncodings = activation("box_encodings", {1, anchorsTotal, 4}, head);
    m_model.concatenation(boxes, boxEncodings, 1);
    const int logits = activation("class_logits", {1, anchorsTotal, 2}, head);
    m_model.concatenation(classes, logits, 1);
    const int scores = activation("class_scores", {1, anchorsTotal, 2}, Quant{1.0f / 256, 0});
    m_model.op(Builtin::Logistic, {logits}, {scores});

    const int outBoxes = m_model.tensor("detection_boxes", TensorType::Float32, {1, 10, 4});
    const int outClasses = m_model.tensor("detection_classes", TensorType::Float32, {1, 10});
    const int outScores = m_model.tensor("detection_scores", TensorType::Float32, {1, 10});
    const int outCount = m_model.tensor("num_detections", TensorType::Float32, {1});
    m_model.detectionPostProcess(boxEncodings, scores, anchors(), {outBoxes, outClasses, outScores, outCount},
                                 DetectionOptions{});
    m_model.inputs({input});
    m_model.outputs({outBoxes, outClasses, outScores, outCount});
    return m_model.finish();
  }

 private:
  int activation(const std::string& name, const std::vector<std::int32_t>& shape, Quant q) {
    return m_quantised ? m_model.tensor(name, TensorType::UInt8, shape, q)
                       : m_model.tensor(name, TensorType::Float32, shape);
  }

  // Weights quantised around the middle of the byte range.
  int weights(const std::string& name, const std::vector<std::int32_t>& shape, float scale = kWeightScale) {
    std::size_t count = 1;
    for (const std::int32_t d : shape) count *= static_cast<std::size_t>(d);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(64 + m_random() % 128);
    if (m_quantised) return m_model.constant(name, TensorType::UInt8, shape, bytes, Quant{scale, 128});
    std::vector<float> values;
    for (const std::uint8_t b : bytes) values.push_back(scale * (b - 128));
    return m_model.constant(name, shape, values);
  }

  int bias(const std::string& name, std::int32_t count, float inputScale, float weightScale = kWeightScale) {
    std::vector<std::int32_t> ints(static_cast<std::size_t>(count));
    for (std::int32_t& v : ints) v = static_cast<std::int32_t>(m_random() % 2001) - 1000;
    const float scale = inputScale * weightScale;
    if (m_quantised) return m_model.constant(name, {count}, std::span<const std::int32_t>(ints), Quant{scale, 0});
    std::vector<float> values;
    for (const std::int32_t v : ints) values.push_back(scale * static_cast<float>(v));
    return m_model.constant(name, {count}, values);
  }

  // A 1 x 1 convolution head over `cells` x `cells` positions, reshaped to [1, positions, depth].
  int predictor(const std::string& name, int source, int cells, int depth, float inputScale, Quant q) {
    const int raw = activation(name + "/raw", {1, cells, cells, depth}, q);
    m_model.conv2d(source, weights(name + "/weights", {depth, 1, 1, 8}, kHeadWeightScale),
                   bias(name + "/bias", depth, inputScale, kHeadWeightScale), raw);
    const int flat = activation(name, {1, cells * cells, depth}, q);
    m_model.reshape(raw, flat, {1, -1, depth}, true);
    return flat;
  }

  // One square anchor per cell of the 8 x 8 and the 4 x 4 grids: y, x, h, w.
  int anchors() {
    std::vector<float> values;
    for (const int cells : {8, 4})
      for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x) {
          const float size = 2.0f / static_cast<float>(cells);
          values.insert(values.end(), {(static_cast<float>(y) + 0.5f) / static_cast<float>(cells),
                                       (static_cast<float>(x) + 0.5f) / static_cast<float>(cells), size, size});
        }
    return m_model.constant("anchors", {static_cast<std::int32_t>(values.size() / 4), 4}, values);
  }

  static constexpr float kWeightScale = 0.02f;
  static constexpr float kHeadWeightScale = 0.002f;  // keeps the heads' results inside their range
  bool m_quantised;
  std::mt19937 m_random;
  ModelBuilder m_model;
};

const std::map<std::string, std::function<std::vector<std::uint8_t>()>>& demos() {
  static const std::map<std::string, std::function<std::vector<std::uint8_t>()>> table{
      {"tiny-detector-uint8", [] { return Detector(true).build(); }},
      {"tiny-detector-float", [] { return Detector(false).build(); }},
  };
  return table;
}

}  // namespace

std::vector<std::string> demoModelNames() {
  std::vector<std::string> names;
  for (const auto& entry : demos()) names.push_back(entry.first);
  return names;
}

std::vector<std::uint8_t> demoModel(const std::string& name) {
  const auto found = demos().find(name);
  if (found == demos().end()) throw std::invalid_argument("no demo model called '" + name + "'");
  return found->second();
}

}  // namespace wreckroom::modelwriter
