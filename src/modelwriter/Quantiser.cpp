/*
 * Turns a float32 model into an 8-bit one by unpacking it, editing its tensors and buffers in
 * place and packing it again. The pass gives the graph's inputs their quantisation first, then
 * walks the operators in file order. For each it converts the constants the operator reads and
 * then settles its outputs. Every choice is recorded per tensor, because convolution biases and
 * value-moving operators need the quantisation of an earlier tensor; an operator placed before its
 * producer therefore ends in an exception.
 */
#include "modelwriter/Quantiser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "ModelFile.h"

namespace wreckroom::modelwriter {

namespace {

// Copies instead of casting the pointer, since a byte buffer promises no float alignment. Trailing
// bytes that don't fill a float are dropped: 10 bytes give 2 values.
std::vector<float> floats(const std::vector<std::uint8_t>& bytes) {
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

template <class T>
std::vector<std::uint8_t> bytesOf(const std::vector<T>& values) {
  std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// Starts from 0 to 0, so the result includes zero even when all values lie on one side of it, and
// an empty constant gives 0 to 0.
TensorRange rangeOf(const std::vector<float>& values) {
  TensorRange r;
  for (const float v : values) r.min = std::min(r.min, v), r.max = std::max(r.max, v);
  return r;
}

std::unique_ptr<schema::QuantizationParametersT> parameters(std::vector<float> scales, std::vector<std::int64_t> zeros,
                                                            int axis = 0) {
  auto q = std::make_unique<schema::QuantizationParametersT>();
  q->scale = std::move(scales);
  q->zero_point = std::move(zeros);
  q->quantized_dimension = axis;
  return q;
}

class Quantiser {
 public:
  Quantiser(schema::ModelT& model, const TensorRanges& ranges, const QuantiseOptions& options)
      : m_model(model),
        m_graph(*model.subgraphs.at(0)),
        m_ranges(ranges),
        m_options(options),
        m_int8(options.type == QuantisedType::Int8),
        m_decided(m_graph.tensors.size()) {}

  void run() {
    // Inputs come first because the first operators look up their quantisation through decided().
    for (const int input : m_graph.inputs) setActivation(input, m_options.input);
    for (const auto& op : m_graph.operators) quantise(*op);
  }

 private:
  schema::TensorT& tensor(int index) { return *m_graph.tensors.at(static_cast<std::size_t>(index)); }
  std::vector<std::uint8_t>& data(int index) { return m_model.buffers.at(tensor(index).buffer)->data; }
  // A tensor counts as constant when its buffer holds bytes; computed tensors have an empty one.
  bool isConstant(int index) { return !data(index).empty(); }
  schema::TensorType type8() const { return m_int8 ? schema::TensorType::INT8 : schema::TensorType::UINT8; }
  std::int64_t shift() const { return m_int8 ? -128 : 0; }

  void quantise(const schema::OperatorT& op) {
    const schema::OperatorCodeT& code = *m_model.operator_codes.at(op.opcode_index);
    // The file format has a newer 32-bit code field and an older byte-sized one; the larger of the
    // two is the real code.
    const auto builtin = static_cast<Builtin>(std::max<std::int32_t>(code.builtin_code, code.deprecated_builtin_code));
    if (builtin == Builtin::Custom && code.custom_code == kDetectionPostProcess) {
      if (op.inputs.size() > 2 && isConstant(op.inputs[2])) quantiseConstant(op.inputs[2]);
      return;  // the detections stay float
    }
    if (builtin == Builtin::Conv2d || builtin == Builtin::DepthwiseConv2d) {
      quantiseFilter(op, builtin == Builtin::DepthwiseConv2d);
    } else {
      // Skips omitted inputs (-1), integer constants such as shapes or paddings, and constants
      // that an earlier operator already converted, whose type is no longer FLOAT32.
      for (const int input : op.inputs)
        if (input >= 0 && isConstant(input) && tensor(input).type == schema::TensorType::FLOAT32)
          quantiseConstant(input);
    }
    for (const int output : op.outputs) setActivation(output, outputQuant(builtin, op, output));
  }

  Quant outputQuant(Builtin builtin, const schema::OperatorT& op, int output) {
    switch (builtin) {
      case Builtin::Logistic:
        // A sigmoid stays within 0 to 1, so the grid is fixed and no calibrated range is looked
        // up.
        return {1.0f / 256, 0};
      case Builtin::Reshape:
      case Builtin::MaxPool2d:
      case Builtin::AveragePool2d:
      case Builtin::Pad:
      case Builtin::StridedSlice:
      case Builtin::ResizeBilinear:
      case Builtin::ResizeNearestNeighbor:
        // Reusing the input's grid means the stored bytes keep their meaning when moved, and these
        // outputs need no entry in the ranges.
        return decided(op.inputs.at(0));
      default:
        break;
    }
    const auto found = m_ranges.find(output);
    if (found == m_ranges.end())
      throw std::runtime_error("no calibration range for tensor " + std::to_string(output) + " '" +
                               tensor(output).name + "'");
    return covering(found->second);
  }

  Quant decided(int index) {
    const std::optional<Quant>& q = m_decided.at(static_cast<std::size_t>(index));
    if (!q) throw std::runtime_error("tensor " + std::to_string(index) + " is read before it is quantised");
    return *q;
  }

  // `q` in uint8 terms; an int8 model stores the zero point shifted.
  void setActivation(int index, Quant q) {
    schema::TensorT& t = tensor(index);
    // Also stops a tensor from being quantised twice, as its type changes just below.
    if (t.type != schema::TensorType::FLOAT32) throw std::runtime_error("tensor '" + t.name + "' is not float32");
    // Stored before the int8 shift, so that an operator copying it through decided() doesn't shift
    // twice. A zero point of 128 stays 128 here but is written as 0 for int8.
    m_decided[static_cast<std::size_t>(index)] = q;
    t.type = type8();
    t.quantization = parameters({q.scale}, {q.zeroPoint + shift()});
  }

  // A float constant per tensor, on the grid that holds its values.
  void quantiseConstant(int index) {
    const std::vector<float> values = floats(data(index));
    const Quant q = covering(rangeOf(values));
    std::vector<std::uint8_t> bytes;
    for (const float v : values) bytes.push_back(toByte(v, q));
    data(index) = std::move(bytes);
    setActivation(index, q);
  }

  // Clamps on the uint8 grid first and shifts afterwards. With scale 0.5 and zero point 10, 3.0
  // gives 16, stored as 16 for uint8 or as the bit pattern of -112 for int8.
  std::uint8_t toByte(float v, Quant q) const {
    const auto value = std::clamp<std::int64_t>(std::llround(v / q.scale) + q.zeroPoint, 0, 255) + shift();
    return static_cast<std::uint8_t>(value);
  }

  // uint8: per tensor from the filter's values. int8: symmetric, one scale per output channel
  // (the first dimension of a filter, the last of a depthwise one).
  void quantiseFilter(const schema::OperatorT& op, bool depthwise) {
    const int filter = op.inputs.at(1);
    const int bias = op.inputs.size() > 2 ? op.inputs[2] : -1;
    const float inputScale = decided(op.inputs.at(0)).scale;
    schema::TensorT& f = tensor(filter);
    const std::vector<float> values = floats(data(filter));
    const auto channels = static_cast<std::size_t>(depthwise ? f.shape.at(3) : f.shape.at(0));
    const std::size_t inner = depthwise ? 1 : values.size() / channels;  // values of one channel in a row
    // Maps a flat index to its output channel. In a [4, 3, 3, 3] filter each channel has 27 values
    // in a row, so index 30 is in channel 1; in a [1, 3, 3, 8] depthwise filter channels
    // alternate, so index 30 is in channel 6.
    const auto channelOf = [&](std::size_t i) { return depthwise ? i % channels : i / inner; };
    std::vector<float> scales;
    std::vector<std::uint8_t> bytes(values.size());
    if (m_int8) {
      std::vector<float> largest(channels, 0.0f);
      for (std::size_t i = 0; i < values.size(); ++i)
        largest[channelOf(i)] = std::max(largest[channelOf(i)], std::abs(values[i]));
      // The largest magnitude maps to 127, so 0.5 gives a scale of 0.5 / 127. An all-zero channel
      // gets 1 to avoid dividing by zero below.
      for (const float l : largest) scales.push_back(l > 0 ? l / 127 : 1.0f);
      for (std::size_t i = 0; i < values.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(
            static_cast<std::int8_t>(std::clamp<long long>(std::llround(values[i] / scales[channelOf(i)]), -127, 127)));
      f.quantization = parameters(scales, std::vector<std::int64_t>(channels, 0), depthwise ? 3 : 0);
    } else {
      const Quant q = covering(rangeOf(values));
      for (std::size_t i = 0; i < values.size(); ++i) bytes[i] = toByte(values[i], q);
      // Repeats the single scale for each channel so the bias loop can index it the same way in
      // both modes.
      scales.assign(channels, q.scale);
      f.quantization = parameters({q.scale}, {q.zeroPoint});
    }
    f.type = type8();
    data(filter) = std::move(bytes);
    if (bias < 0) return;

    schema::TensorT& b = tensor(bias);
    const std::vector<float> biasValues = floats(data(bias));
    std::vector<std::int32_t> ints;
    std::vector<float> biasScales;
    for (std::size_t c = 0; c < biasValues.size(); ++c) {
      // Makes bias units equal input units times filter units, so they add directly to the
      // products. With scales 1/128 and 0.02 the step is 0.00015625, and a bias of 0.5 becomes
      // 3200.
      const double scale = double(inputScale) * scales.at(c);
      biasScales.push_back(static_cast<float>(scale));
      const double q = std::round(biasValues[c] / scale);
      ints.push_back(static_cast<std::int32_t>(
          std::clamp<double>(q, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
    }
    b.type = schema::TensorType::INT32;
    data(bias) = bytesOf(ints);
    b.quantization = m_int8 ? parameters(biasScales, std::vector<std::int64_t>(biasScales.size(), 0))
                            : parameters({biasScales.at(0)}, {0});
  }

  // Members initialise in this order: m_graph needs m_model, and m_decided takes its size from
  // m_graph.
  schema::ModelT& m_model;
  schema::SubGraphT& m_graph;
  const TensorRanges& m_ranges;
  const QuantiseOptions& m_options;
  bool m_int8;
  std::vector<std::optional<Quant>> m_decided;  // in uint8 terms
};

}  // namespace

Quant covering(TensorRange range) {
  const float lo = std::min(range.min, 0.0f), hi = std::max(range.max, 0.0f);
  // The floor keeps the scale above zero for an all-zero range. A range of -1 to 3 gives 4/255 and
  // a zero point of 64.
  const float scale = hi - lo > 1e-6f ? (hi - lo) / 255 : 1e-6f / 255;
  return {scale, std::clamp<std::int64_t>(std::llround(-lo / scale), 0, 255)};
}

std::vector<std::uint8_t> quantiseModel(std::span<const std::uint8_t> floatModel, const TensorRanges& ranges,
                                        const QuantiseOptions& options) {
  const std::unique_ptr<schema::ModelT> model = unpack(floatModel);
  Quantiser(*model, ranges, options).run();
  return pack(*model);
}

}  // namespace wreckroom::modelwriter
