/*
 * Builds a single-shot detector in float32 from a description and returns it as model file bytes.
 * Writer::build runs a stem, depthwise-separable blocks and extra halving layers in sequence, taps
 * some of them as feature grids, and puts a box head and a class head on each grid. The heads'
 * rows are joined and go with the anchors into the detection post-processing operator. Row n of
 * boxes, scores and anchors must mean the same box, so build and ssdAnchors have to agree on grid
 * order, grid sides, cell order and anchors per cell. Weights come from one seeded random stream,
 * so the order in which layers are created decides their values.
 */
#include "modelwriter/MobileSsd.h"

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

namespace wreckroom::modelwriter {
namespace {

// The side of the grid a stride-2 3 × 3 convolution with SAME padding leaves.
int halved(int side) { return (side + 1) / 2; }

// Used by both the heads and ssdAnchors, which keeps their row counts equal. firstGridAnchors has
// to be 3 or 6, because ssdAnchors makes three shapes for 3 and six for any other count.
int anchorsPerCell(const SsdDescription& d, std::size_t grid) { return grid == 0 ? d.firstGridAnchors : 6; }

// The grids' sides, in order.
std::vector<int> gridSides(const SsdDescription& d) {
  std::vector<int> sides;
  // Follows the same halvings as Writer::build, starting with the stem's. For mobile300 the side
  // runs 300, 150, 75, 38, 19, 10 through the blocks; blocks 10 and 12 give grids of 19 and 10.
  int side = halved(d.inputSize);
  std::size_t next = 0;
  for (std::size_t b = 0; b < d.blocks.size(); ++b) {
    if (d.blocks[b].stride == 2) side = halved(side);
    // gridBlocks must be strictly ascending: next moves on only at a match, so a repeated,
    // misplaced or too large index is never reached and the check below throws.
    if (next < d.gridBlocks.size() && d.gridBlocks[next] == static_cast<int>(b)) sides.push_back(side), ++next;
  }
  if (next != d.gridBlocks.size()) throw std::invalid_argument("a grid block is not one of the blocks, in order");
  // The assignment inside push_back carries the side on to the next extra layer: after 10 come 5,
  // 3, 2 and 1.
  for (std::size_t e = 0; e < d.extraChannels.size(); ++e) sides.push_back(side = halved(side));
  return sides;
}

// Seeded weights. Each output channel of a layer gets weights of one fixed length, so that no
// channel dies out or saturates through the depth of the network as random gains would make
// them: with length √2 a ReLU layer passes on the spread of its input.
class Weights {
 public:
  explicit Weights(unsigned seed) : m_random(seed) {}

  // `channels` rows of `perChannel` values; channel c's values lie at c * rowStride + i * step.
  std::vector<float> rows(std::size_t channels, std::size_t perChannel, double length, bool interleaved) {
    // Draws everything with unit deviation first; the loop then rescales each channel on its own.
    std::vector<float> v = normal(channels * perChannel, 1.0);
    for (std::size_t c = 0; c < channels; ++c) {
      const auto at = [&](std::size_t i) -> float& {
        // Interleaved rows suit filters whose channel is the last dimension, the others those
        // whose channel is the first. With 2 channels of 9 values, value 3 of channel 1 lies at 7
        // interleaved and at 12 otherwise.
        return interleaved ? v[i * channels + c] : v[c * perChannel + i];
      };
      double sum = 0;
      for (std::size_t i = 0; i < perChannel; ++i) sum += double(at(i)) * at(i);
      // Weights (3, 4) with length 10 have a sum of 25, so the factor is 2 and they become (6, 8).
      // A row of zeros stays zero instead of dividing by zero.
      const double factor = sum > 0 ? length / std::sqrt(sum) : 0;
      for (std::size_t i = 0; i < perChannel; ++i) at(i) = static_cast<float>(at(i) * factor);
    }
    return v;
  }

  std::vector<float> normal(std::size_t count, double deviation, double mean = 0) {
    // A new distribution per call, so no spare value it may hold carries over into the next
    // layer's draw.
    std::normal_distribution<double> d(mean, deviation);
    std::vector<float> v(count);
    for (float& x : v) x = static_cast<float>(d(m_random));
    return v;
  }

 private:
  // Every draw advances this one generator, so inserting, removing or reordering a layer changes
  // the weights of those after it.
  std::mt19937 m_random;
};

// Meant for a single build, because the tensors and operators pile up in m_b and a second call
// would append a second network to the first.
class Writer {
 public:
  Writer(const SsdDescription& d, const SsdWeights& given) : m_d(d), m_given(given), m_weights(d.seed) {}

  std::vector<std::uint8_t> build() {
    const int size = m_d.inputSize;
    const int image = m_b.tensor("image", TensorType::Float32, {1, size, size, 3});
    int side = halved(size);
    int x = conv("stem", image, 3, m_d.stemChannels, 3, 2, side, Activation::Relu6);
    int channels = m_d.stemChannels;
    std::vector<Feature> features;
    for (std::size_t b = 0; b < m_d.blocks.size(); ++b) {
      const SsdBlock& block = m_d.blocks[b];
      const std::string name = "block" + std::to_string(b);
      // The side is halved before the layers are made, because depthwise and conv expect the side
      // of their output. The pointwise layer has stride 1 and keeps it.
      if (block.stride == 2) side = halved(side);
      x = depthwise(name + "/depthwise", x, channels, block.stride, side);
      x = conv(name + "/pointwise", x, channels, block.channels, 1, 1, side, Activation::Relu6);
      channels = block.channels;
      for (const int g : m_d.gridBlocks)
        if (g == static_cast<int>(b)) features.push_back({x, channels, side});
    }
    // Each extra layer first narrows to half its output channels with a 1 × 1 convolution, then
    // halves the grid: 512 output channels go through 256.
    for (std::size_t e = 0; e < m_d.extraChannels.size(); ++e) {
      const std::string name = "extra" + std::to_string(e);
      const int out = m_d.extraChannels[e];
      x = conv(name + "/reduce", x, channels, out / 2, 1, 1, side, Activation::Relu6);
      side = halved(side);
      x = conv(name + "/expand", x, out / 2, out, 3, 2, side, Activation::Relu6);
      channels = out;
      features.push_back({x, channels, side});
    }

    // Both lists are filled in grid order, and joining them on axis 1 keeps that order, the one in
    // which ssdAnchors lists its boxes.
    std::vector<int> boxes, classes;
    for (std::size_t g = 0; g < features.size(); ++g) {
      const std::string name = "grid" + std::to_string(g);
      const int anchors = anchorsPerCell(m_d, g);
      boxes.push_back(head(name + "/boxes", features[g], anchors, 4, kBoxHeadGain, 0));
      classes.push_back(head(name + "/classes", features[g], anchors, m_d.classes + 1, kClassHeadGain, kClassBias));
    }
    const std::vector<float> anchorValues = ssdAnchors(m_d);
    // Four values make one anchor. The heads must yield exactly this many rows in total for the
    // joined shapes to hold.
    const auto total = static_cast<std::int32_t>(anchorValues.size() / 4);
    const int encodings = m_b.tensor("box_encodings", TensorType::Float32, {1, total, 4});
    m_b.concatenation(boxes, encodings, 1);
    const int logits = m_b.tensor("class_logits", TensorType::Float32, {1, total, m_d.classes + 1});
    m_b.concatenation(classes, logits, 1);
    const int scores = m_b.tensor("class_scores", TensorType::Float32, {1, total, m_d.classes + 1});
    m_b.op(Builtin::Logistic, {logits}, {scores});
    const int anchors = m_b.constant("anchors", {total, 4}, anchorValues);

    DetectionOptions options = m_d.postProcessing;
    // Overrides whatever the description's options say, so that the operator agrees with the class
    // heads, which have one column more, for the background.
    options.numClasses = m_d.classes;
    // The output tensors are sized for the largest possible result: 10 detections with 2 classes
    // each need 20 rows.
    const int rows = options.maxDetections * options.maxClassesPerDetection;
    const std::vector<int> outputs{m_b.tensor("detection_boxes", TensorType::Float32, {1, rows, 4}),
                                   m_b.tensor("detection_classes", TensorType::Float32, {1, rows}),
                                   m_b.tensor("detection_scores", TensorType::Float32, {1, rows}),
                                   m_b.tensor("num_detections", TensorType::Float32, {1})};
    m_b.detectionPostProcess(encodings, scores, anchors, outputs, options);
    m_b.inputs({image});
    m_b.outputs(outputs);
    m_b.description("wreckroom model writer: mobile single-shot detector, " + std::to_string(size) + " x " +
                    std::to_string(size) + ", seed " + std::to_string(m_d.seed));
    return m_b.finish();
  }

 private:
  struct Feature {
    int tensor, channels, side;
  };

  // Box encodings of about unit spread; class logits mostly negative, as a detector's background is.
  static constexpr double kBoxHeadGain = 3, kClassHeadGain = 3, kClassBias = -2;
  static const double kReluLength;

  // The given weights or, without, the drawn ones (drawn either way, so that a network's seeded
  // weights do not depend on which were given).
  int weights(const std::string& name, const std::vector<std::int32_t>& shape, std::vector<float> drawn) {
    if (m_given) {
      std::vector<float> values = m_given(name, shape);
      // Only the number of values is checked; their order has to follow the shape passed to
      // m_given.
      if (values.size() != drawn.size())
        throw std::invalid_argument("the weights " + name + " need " + std::to_string(drawn.size()) + " values, " +
                                    std::to_string(values.size()) + " were given");
      drawn = std::move(values);
    }
    return m_b.constant(name, shape, drawn);
  }

  // The filter is laid out output channel first, so each channel's k × k × in weights lie
  // together. side is the grid after the stride; the caller works it out. Weights are drawn before
  // biases, an order the seeded values depend on.
  int conv(const std::string& name, int input, int in, int out, int k, int stride, int side, Activation activation) {
    const int filter = weights(
        name + "/weights", {out, k, k, in},
        m_weights.rows(static_cast<std::size_t>(out), static_cast<std::size_t>(k * k * in), kReluLength, false));
    const int bias = weights(name + "/bias", {out}, m_weights.normal(static_cast<std::size_t>(out), 0.1));
    const int output = m_b.tensor(name, TensorType::Float32, {1, side, side, out});
    m_b.conv2d(input, filter, bias, output, {.strideH = stride, .strideW = stride, .activation = activation});
    return output;
  }

  // One 3 × 3 filter of 9 weights per channel. The channel is the last dimension here, hence the
  // interleaved rows.
  int depthwise(const std::string& name, int input, int channels, int stride, int side) {
    const int filter = weights(name + "/weights", {1, 3, 3, channels},
                               m_weights.rows(static_cast<std::size_t>(channels), 9, kReluLength, true));
    const int bias = weights(name + "/bias", {channels}, m_weights.normal(static_cast<std::size_t>(channels), 0.1));
    const int output = m_b.tensor(name, TensorType::Float32, {1, side, side, channels});
    m_b.depthwiseConv2d(input, filter, bias, output,
                        {.strideH = stride, .strideW = stride, .activation = Activation::Relu6});
    return output;
  }

  // A 1 × 1 convolution over the grid, reshaped to [1, cells × anchors, depth].
  int head(const std::string& name, const Feature& f, int anchors, int depth, double gain, double biasMean) {
    // Each cell has all its anchors' values side by side as channels: 6 anchors with 4 box values
    // make 24.
    const int out = anchors * depth;
    const int filter =
        weights(name + "/weights", {out, 1, 1, f.channels},
                m_weights.rows(static_cast<std::size_t>(out), static_cast<std::size_t>(f.channels), gain, false));
    const int bias = weights(name + "/bias", {out}, m_weights.normal(static_cast<std::size_t>(out), 0.2, biasMean));
    const int raw = m_b.tensor(name + "/raw", TensorType::Float32, {1, f.side, f.side, out});
    m_b.conv2d(f.tensor, filter, bias, raw);
    // The raw tensor runs by row, column and channel, so the reshape leaves rows ordered by y, x
    // and anchor without moving data, just as the loops in ssdAnchors run.
    const int flat = m_b.tensor(name, TensorType::Float32, {1, f.side * f.side * anchors, depth});
    m_b.reshape(raw, flat, {1, -1, depth}, true);
    return flat;
  }

  // Both are references, so the description and the weight function have to outlive the Writer.
  const SsdDescription& m_d;
  const SsdWeights& m_given;
  Weights m_weights;
  ModelBuilder m_b;
};

}  // namespace

// Defined outside the class because std::sqrt cannot be relied on in a constant expression.
const double Writer::kReluLength = std::sqrt(2.0);

// The grids have sides 19, 10, 5, 3, 2 and 1: two from the blocks and four from the extra layers.
SsdDescription SsdDescription::mobile300(int classes) {
  SsdDescription d;
  d.inputSize = 300;
  d.stemChannels = 32;
  d.blocks = {{1, 64},  {2, 128}, {1, 128}, {2, 256}, {1, 256},  {2, 512}, {1, 512},
              {1, 512}, {1, 512}, {1, 512}, {1, 512}, {2, 1024}, {1, 1024}};
  d.gridBlocks = {10, 12};
  d.extraChannels = {512, 256, 256, 128};
  d.classes = classes;
  return d;
}

// Its blocks bring 64 down to grids of 8 and 4. Fields not set here keep their defaults.
SsdDescription SsdDescription::small64(int classes) {
  SsdDescription d;
  d.inputSize = 64;
  d.stemChannels = 8;
  d.blocks = {{1, 16}, {2, 16}, {2, 24}, {1, 24}, {2, 32}};
  d.gridBlocks = {3, 4};
  d.classes = classes;
  d.seed = 7;
  return d;
}

// Each anchor is four values, centre y, centre x, height and width, as fractions of the picture's
// side.
std::vector<float> ssdAnchors(const SsdDescription& d) {
  const std::vector<int> sides = gridSides(d);
  const auto grids = static_cast<float>(sides.size());
  const auto scale = [&](std::size_t g) {
    // Scales rise evenly from the first grid to the last: 0.2 to 0.95 over six grids goes up by
    // 0.15. A single grid takes minScale, which avoids dividing by zero.
    return grids > 1 ? d.minScale + (d.maxScale - d.minScale) * static_cast<float>(g) / (grids - 1) : d.minScale;
  };
  std::vector<float> anchors;
  for (std::size_t g = 0; g < sides.size(); ++g) {
    // Each cell's boxes: (scale, aspect ratio); the first grid's smallest box is half its scale.
    std::vector<std::pair<float, float>> shapes;
    const float s = scale(g);
    if (anchorsPerCell(d, g) == 3) {
      shapes = {{s / 2, 1.0f}, {s, 2.0f}, {s, 0.5f}};
    } else {
      // The sixth box is a square between this grid's scale and the next, by geometric mean: 0.2
      // and 0.35 give about 0.26. The last grid has no next one and uses 1.
      const float between = std::sqrt(s * (g + 1 < sides.size() ? scale(g + 1) : 1.0f));
      shapes = {{s, 1.0f}, {s, 2.0f}, {s, 0.5f}, {s, 3.0f}, {s, 1.0f / 3}, {between, 1.0f}};
    }
    // Adding a half puts the box at the cell's centre. The ratio is width to height and leaves the
    // area alone: size 0.35 with ratio 2 gives a height of about 0.247 and a width of about 0.495.
    const auto side = static_cast<float>(sides[g]);
    for (int y = 0; y < sides[g]; ++y)
      for (int x = 0; x < sides[g]; ++x)
        for (const auto& [size, ratio] : shapes)
          anchors.insert(anchors.end(), {(static_cast<float>(y) + 0.5f) / side, (static_cast<float>(x) + 0.5f) / side,
                                         size / std::sqrt(ratio), size * std::sqrt(ratio)});
  }
  return anchors;
}

// Makes a new Writer for each call, so equal descriptions without given weights draw equal
// weights.
std::vector<std::uint8_t> floatSsd(const SsdDescription& d, const SsdWeights& weights) {
  return Writer(d, weights).build();
}

}  // namespace wreckroom::modelwriter
