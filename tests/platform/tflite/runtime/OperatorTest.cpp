// Each operator in a model of its own, written with the model writer and run through the C API,
// against a plain computation on the same real values. Quantised and float cases share those values
// (they lie on the byte grid), so one reference serves both: float outputs agree to rounding,
// uint8 outputs within one quantisation step.
#include <modelwriter/Calibration.h>
#include <modelwriter/ModelWriter.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>

#include "RuntimeTestSupport.h"

namespace runtime_test {
namespace {

namespace mw = wreckroom::modelwriter;
using mw::Activation;
using mw::Padding;
using mw::Quant;
using mw::TensorType;
using Shape = std::vector<std::int32_t>;
using Reals = std::vector<float>;

// An empty shape counts as one element, as a scalar holds one value, and any zero dimension makes
// the count zero.
std::size_t count(const Shape& s) {
  std::size_t n = 1;
  for (const std::int32_t d : s) n *= static_cast<std::size_t>(d);
  return n;
}

// The element type a case runs in: int8 cases use the uint8 cases' real values, on the same grid
// shifted by 128 (the converter's way from one to the other); per-channel cases also give each
// output channel's weights a scale of their own.
enum class Kind { Float, UInt8, Int8, Int8PerChannel };

bool isInt8(Kind k) { return k == Kind::Int8 || k == Kind::Int8PerChannel; }

// The scale stays and only the zero point moves, so the real value is unchanged: byte 200 with
// zero point 128 becomes 72 with zero point 0, and both stand 72 steps above zero.
Quant inKind(Quant q, Kind k) { return isInt8(k) ? Quant{q.scale, q.zeroPoint - 128} : q; }

// The quantised value of v, as the value the type holds.
int quantise(float v, Quant q, Kind k) {
  // Callers pass the uint8 form of the quantisation whatever the kind; the shift for int8 happens
  // here, so shifting it beforehand would apply it twice.
  const Quant t = inKind(q, k);
  const float lo = isInt8(k) ? -128.0f : 0.0f;
  // Rounds halves away from zero, adds the zero point, then clamps to 0..255 or -128..127. The
  // clamp is done while the value is still a float, so a far too large value is cut before it is
  // turned into an int. With scale 0.05 and zero point 100, 1.0 gives 20 + 100 = 120.
  return static_cast<int>(std::clamp(std::round(v / t.scale) + static_cast<float>(t.zeroPoint), lo, lo + 255));
}

// The reference applies this to real values, before any quantisation; kinds of activation not
// named here, None among them, pass the value through.
float activate(float v, Activation a) {
  switch (a) {
    case Activation::Relu: return std::max(v, 0.0f);
    case Activation::Relu6: return std::clamp(v, 0.0f, 6.0f);
    case Activation::ReluN1To1: return std::clamp(v, -1.0f, 1.0f);
    default: return v;
  }
}

// A quantisation that holds every value of the reference result.
Quant covering(const Reals& values) {
  // There must be at least one value, since both iterators are dereferenced; a case with an empty
  // result has to hand output() a quantisation of its own.
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  // Results without negatives get all 255 steps above a zero point of 0. Others get a grid centred
  // on 128 and scaled by the largest magnitude: for values from -1 to 3 the scale is 3 / 127, so 3
  // lands on byte 255 and -1 on 128 - 42 = 86. The floor of 1e-3 keeps the scale above zero when
  // every value is 0.
  if (*lo >= 0) return {std::max(*hi, 1e-3f) / 255, 0};
  return {std::max(std::max(-*lo, *hi), 1e-3f) / 127, 128};
}

// One single-operator model under construction, quantised or not, with its inputs' bytes and the
// real values behind them.
class OneOperator {
 public:
  // The seed is fixed, so a case sees the same data on each run, and cases that ask for the same
  // shapes in the same order draw the same bytes whatever their kind. Call order matters: inputs
  // first, then output(), which hands the gathered input ids to the builder, then the operator,
  // and check() last.
  explicit OneOperator(Kind kind, unsigned seed = 7) : kind(kind), quantised(kind != Kind::Float), m_random(seed) {}

  // An input with random values on the grid of q.
  int input(const Shape& shape, Quant q, Reals* reals) { return input(shape, q, reals, randomBytes(count(shape))); }
  // An input with the given values on the grid of q.
  int input(const Shape& shape, Quant q, Reals* reals, const Bytes& grid) {
    *reals = realsOf(grid, q);
    // Names follow the order of the calls, in0, in1 and so on; the same order is used for the
    // model's inputs and for the bytes given to the run.
    const std::string name = "in" + std::to_string(m_inputs.size());
    const int id = quantised ? builder.tensor(name, type(), shape, inKind(q, kind))
                             : builder.tensor(name, TensorType::Float32, shape);
    // Float cases are fed the real values themselves, quantised ones the grid bytes in the kind's
    // own type, so both start from the same numbers.
    m_inputs.push_back(quantised ? inType(grid) : bytesOf(*reals));
    m_inputIds.push_back(id);
    return id;
  }

  // Per-tensor weights; with Kind::Int8PerChannel each index along `axis` gets a scale of its own
  // (q's scale times 1, 1.5, 2, …), `scales` says which.
  int weights(const Shape& shape, Quant q, Reals* reals, int axis = 0, std::vector<float>* scales = nullptr) {
    // The bytes are drawn before the kinds part ways, so each kind uses up the same amount of the
    // random sequence and the biases that follow agree too.
    Bytes grid = randomBytes(count(shape));
    if (kind != Kind::Int8PerChannel) {
      *reals = realsOf(grid, q);
      // One scale per channel is reported even when they are all the same, because bias() makes
      // one bias for each entry of this list.
      if (scales) scales->assign(static_cast<std::size_t>(shape[static_cast<std::size_t>(axis)]), q.scale);
      if (quantised) return builder.constant("weights", type(), shape, inType(grid), inKind(q, kind));
      return builder.constant("weights", shape, *reals);
    }
    // To find the channel of a flat index, inner counts the elements between two neighbouring
    // indices along the axis. For a filter of {3, 3, 3, 4} with axis 0 it is 36, so element 40
    // belongs to channel 1; with the axis last it is 1 and the channel changes at each element.
    const auto channels = static_cast<std::size_t>(shape[static_cast<std::size_t>(axis)]);
    std::size_t inner = 1;
    for (std::size_t d = static_cast<std::size_t>(axis) + 1; d < shape.size(); ++d)
      inner *= static_cast<std::size_t>(shape[d]);
    std::vector<float> channelScales;
    // The factors 1, 1.5, 2 and 2.5 repeat after four channels, so q's scale of 0.01 gives 0.01,
    // 0.015, 0.02, 0.025 and then 0.01 again. Neighbouring channels therefore differ, and a kernel
    // that used one scale for all of them would miss the reference.
    for (std::size_t c = 0; c < channels; ++c) channelScales.push_back(q.scale * (1 + 0.5f * static_cast<float>(c % 4)));
    reals->clear();
    // The model stores these weights with zero point 0 and as byte - 128, so the reals computed
    // here match them only while q's zero point is 128.
    for (std::size_t i = 0; i < grid.size(); ++i)
      reals->push_back(channelScales[i / inner % channels] * static_cast<float>(grid[i] - q.zeroPoint));
    if (scales) *scales = channelScales;
    return builder.constant("weights", TensorType::Int8, shape, inType(grid),
                            mw::ChannelQuant{channelScales, std::vector<std::int64_t>(channels, 0), axis});
  }

  // Biases on the grid of the input scale times each channel's weight scale.
  int bias(float inputScale, const std::vector<float>& weightScales, Reals* reals) {
    // The stored integers and their real values are built side by side, so the reference adds
    // exactly what the model's biases mean.
    std::vector<std::int32_t> ints;
    std::vector<float> scales;
    reals->clear();
    for (const float w : weightScales) {
      scales.push_back(inputScale * w);
      // The remainder is made signed before 400 is taken away, as an unsigned subtraction would
      // wrap around. The result lies in -400..400; at an input scale of 4 / 255 and a weight scale
      // of 0.01 that is a bias of at most about 0.063 either way.
      ints.push_back(static_cast<std::int32_t>(m_random() % 801) - 400);
      reals->push_back(scales.back() * static_cast<float>(ints.back()));
    }
    const auto n = static_cast<std::int32_t>(ints.size());
    if (kind == Kind::Int8PerChannel)
      return builder.constant("bias", {n}, std::span<const std::int32_t>(ints),
                              mw::ChannelQuant{scales, std::vector<std::int64_t>(scales.size(), 0), 0});
    // With per-tensor weights all entries of the list are equal, so the first scale serves the
    // whole bias tensor.
    if (quantised) return builder.constant("bias", {n}, std::span<const std::int32_t>(ints), Quant{scales[0], 0});
    return builder.constant("bias", {n}, *reals);
  }

  // The output, quantised to hold the reference unless told otherwise.
  int output(const Shape& shape, const Reals& reference, std::optional<Quant> quant = std::nullopt) {
    // Kept in its uint8 form: inKind shifts it for the tensor below, and quantise shifts it again
    // from this same form when check() compares.
    m_outputQuant = quant ? *quant : covering(reference);
    m_reference = reference;
    m_outputShape = shape;
    const int id = quantised ? builder.tensor("out", type(), shape, inKind(m_outputQuant, kind))
                             : builder.tensor("out", TensorType::Float32, shape);
    // Only tensors made by input() become model inputs; weights and biases are constants inside
    // the model. An input added after this call would be missing from the list.
    builder.inputs(m_inputIds);
    builder.outputs({id});
    return id;
  }

  // Runs the model and compares its one output with the reference.
  void check() {
    // Finishing the builder comes last, when the operator has been added. A failed ASSERT leaves
    // this method only, so a test looping over several kinds goes on with the next one.
    Loaded loaded(builder.finish());
    ASSERT_NE(loaded.interpreter(), nullptr) << loaded.messages();
    EXPECT_EQ(shapeOf(loaded.output(0)), m_outputShape);
    const Bytes got = loaded.run(m_inputs).at(0);
    if (quantised) {
      // Quantised outputs take one byte per element, so the byte count can be compared with the
      // number of reference values.
      ASSERT_EQ(got.size(), m_reference.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        // For int8 the byte is read as signed before widening: 0xF0 means -16 here, not 240.
        const int value = isInt8(kind) ? static_cast<std::int8_t>(got[i]) : got[i];
        // The reference is quantised with the output's own parameters and may differ by one step,
        // which leaves room for a kernel's integer rounding going the other way at a near tie.
        ASSERT_LE(std::abs(value - quantise(m_reference[i], m_outputQuant, kind)), 1)
            << "at " << i << ": reference " << m_reference[i];
      }
    } else {
      // The tolerance grows with the value: 1e-4 around zero and 5e-4 for a reference of 4, so
      // small results are not held to a purely relative bound.
      const Reals values = as<float>(got);
      ASSERT_EQ(values.size(), m_reference.size());
      for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_NEAR(values[i], m_reference[i], 1e-4f * (1 + std::abs(m_reference[i]))) << "at " << i;
    }
  }

  const Kind kind;
  const bool quantised;
  mw::ModelBuilder builder;

 private:
  TensorType type() const { return isInt8(kind) ? TensorType::Int8 : TensorType::UInt8; }
  // uint8 grid values as the bytes of this kind's type.
  Bytes inType(Bytes grid) const {
    // Flipping the top bit is the same as subtracting 128 in two's complement: 200 is 0xC8 and
    // becomes 0x48, which is 72. Applied to a uint8 kind it would change the data, hence the test.
    if (isInt8(kind))
      for (std::uint8_t& b : grid) b ^= 0x80;
    return grid;
  }
  // The byte is promoted to int before the subtraction, so values below the zero point come out
  // negative: byte 0 with zero point 128 and scale 4 / 255 is about -2.008.
  static Reals realsOf(const Bytes& grid, Quant q) {
    Reals reals;
    for (const std::uint8_t b : grid) reals.push_back(q.scale * static_cast<float>(b - q.zeroPoint));
    return reals;
  }
  Bytes randomBytes(std::size_t n) {
    Bytes b(n);
    for (std::uint8_t& v : b) v = static_cast<std::uint8_t>(m_random() % 256);
    return b;
  }

  // One generator feeds inputs, weights and biases in turn, so a new draw added between them
  // shifts all the values that follow.
  std::mt19937 m_random;
  std::vector<Bytes> m_inputs;
  std::vector<int> m_inputIds;
  Quant m_outputQuant;
  Reals m_reference;
  Shape m_outputShape;
};

// ---- windows: convolution, depthwise convolution, pooling ---------------------------------------

struct WindowGeometry {
  std::int32_t outH, outW, padTop, padLeft;
};

// Works out where windows fall in a [batch, height, width, channels] input. A dilated kernel
// covers span cells: 3 taps with dilation 2 cover 5, so a Valid pass over 8 rows gives (8 - 5) / 1
// + 1 = 4. Valid presumes an input at least one span long.
WindowGeometry geometry(const Shape& in, int k, int stride, int dilation, Padding padding) {
  const int span = (k - 1) * dilation + 1;
  // Same rounds size / stride up, so 9 rows with stride 2 give 5 outputs, whatever the kernel
  // size.
  const auto extent = [&](int size) { return padding == Padding::Same ? (size + stride - 1) / stride : (size - span) / stride + 1; };
  // Half of the missing cells go in front, rounded down, so an odd one falls at the end. Size 8,
  // kernel 3 and stride 2 give 4 outputs and lack 6 + 3 - 8 = 1 cell, so nothing is padded in
  // front. The max covers strides wider than the span, where the sum can turn negative.
  const auto pad = [&](int size, int out) { return padding == Padding::Same ? std::max((out - 1) * stride + span - size, 0) / 2 : 0; };
  const int oh = extent(in[1]), ow = extent(in[2]);
  return {oh, ow, pad(in[1], oh), pad(in[2], ow)};
}

// The input is laid out as batch, height, width, channels. Kernel, stride and dilation are single
// numbers, used for both directions.
struct ConvCase {
  const char* name;
  bool depthwise;
  Kind kind;
  Shape input;
  int channels;  // output channels, or the depth multiplier of a depthwise convolution
  int k, stride, dilation;
  Padding padding;
  Activation activation;
};

class Convolution : public ::testing::TestWithParam<ConvCase> {};

// Inputs, filter and bias are made first and give their real values, from which the loops compute
// the reference. That has to be ready before the output tensor exists, because the output's
// quantisation is chosen from it.
TEST_P(Convolution, MatchesAPlainConvolution) {
  const ConvCase& c = GetParam();
  OneOperator m(c.kind);
  // Inputs span about -2 to 2 and weights -1.28 to 1.27 before any per-channel factor. The weight
  // zero point has to stay 128 for the per-channel cases.
  const Quant inQ{4.0f / 255, 128}, wQ{0.01f, 128};
  const int inC = c.input[3];
  // A depthwise convolution makes c.channels outputs from each input channel: 3 inputs with
  // multiplier 2 give 6.
  const int outC = c.depthwise ? inC * c.channels : c.channels;
  Reals in, w, b;
  const int input = m.input(c.input, inQ, &in);
  std::vector<float> scales;
  // The two filter layouts differ: an ordinary filter has its output channels first, a depthwise
  // one has them last behind a leading 1. The axis passed along has to point at them, as it
  // decides which weights share a scale and how many biases there are.
  const int filter =
      m.weights(c.depthwise ? Shape{1, c.k, c.k, outC} : Shape{outC, c.k, c.k, inC}, wQ, &w, c.depthwise ? 3 : 0, &scales);
  const int bias = m.bias(inQ.scale, scales, &b);

  const WindowGeometry g = geometry(c.input, c.k, c.stride, c.dilation, c.padding);
  const Shape outShape{c.input[0], g.outH, g.outW, outC};
  Reals ref;
  for (int n = 0; n < c.input[0]; ++n)
    for (int oy = 0; oy < g.outH; ++oy)
      for (int ox = 0; ox < g.outW; ++ox)
        for (int oc = 0; oc < outC; ++oc) {
          // The sum is kept in double so the reference adds next to no rounding error of its own
          // to the comparison.
          double acc = b[static_cast<std::size_t>(oc)];
          for (int ky = 0; ky < c.k; ++ky)
            for (int kx = 0; kx < c.k; ++kx) {
              // Maps a kernel tap to an input cell. With stride 2 and one row of padding, output
              // row 0 starts at row -1 and output row 1 at row 1; dilation 2 makes the taps step
              // over every other cell.
              const int iy = oy * c.stride - g.padTop + ky * c.dilation, ix = ox * c.stride - g.padLeft + kx * c.dilation;
              // A cell outside the input is real 0 and adds nothing, so skipping it is the same as
              // padding with zeros.
              if (iy < 0 || ix < 0 || iy >= c.input[1] || ix >= c.input[2]) continue;
              const auto at = [&](int ic) { return in[static_cast<std::size_t>(((n * c.input[1] + iy) * c.input[2] + ix) * inC + ic)]; };
              // Each depthwise output reads a single input channel: with multiplier 2, outputs 0
              // and 1 read channel 0 and output 5 reads channel 2. An ordinary convolution sums
              // over all input channels.
              if (c.depthwise)
                acc += at(oc / c.channels) * w[static_cast<std::size_t>((ky * c.k + kx) * outC + oc)];
              else
                for (int ic = 0; ic < inC; ++ic) acc += at(ic) * w[static_cast<std::size_t>(((oc * c.k + ky) * c.k + kx) * inC + ic)];
            }
          ref.push_back(activate(static_cast<float>(acc), c.activation));
        }
  // The reference is already activated here, so a Relu6 case gets a grid fitted to the clamped
  // values, with zero point 0.
  const int out = m.output(outShape, ref);
  const mw::ConvOptions options{.padding = c.padding, .strideH = c.stride, .strideW = c.stride, .dilationH = c.dilation,
                                .dilationW = c.dilation, .activation = c.activation, .depthMultiplier = c.channels};
  if (c.depthwise) m.builder.depthwiseConv2d(input, filter, bias, out, options);
  else m.builder.conv2d(input, filter, bias, out, options);
  m.check();
}

// The case name becomes part of the test's name, so GoogleTest needs it to be unique within the
// suite and free of spaces and dashes. Float and quantised cases with the same geometry also draw
// the same values.
INSTANTIATE_TEST_SUITE_P(
    Cases, Convolution,
    ::testing::Values(
        ConvCase{"FloatSameStride2Relu6", false, Kind::Float, {1, 9, 7, 3}, 5, 3, 2, 1, Padding::Same, Activation::Relu6},
        ConvCase{"FloatValidDilated", false, Kind::Float, {2, 8, 8, 4}, 3, 3, 1, 2, Padding::Valid, Activation::None},
        ConvCase{"FloatPointwiseRelu", false, Kind::Float, {1, 5, 5, 16}, 8, 1, 1, 1, Padding::Same, Activation::Relu},
        ConvCase{"Uint8SameStride2Relu6", false, Kind::UInt8, {1, 9, 7, 3}, 5, 3, 2, 1, Padding::Same, Activation::Relu6},
        ConvCase{"Uint8ValidDilated", false, Kind::UInt8, {2, 8, 8, 4}, 3, 3, 1, 2, Padding::Valid, Activation::None},
        ConvCase{"Uint8PointwiseReluN1To1", false, Kind::UInt8, {1, 5, 5, 16}, 8, 1, 1, 1, Padding::Same, Activation::ReluN1To1},
        ConvCase{"DepthwiseFloatSame", true, Kind::Float, {1, 8, 6, 4}, 1, 3, 1, 1, Padding::Same, Activation::Relu6},
        ConvCase{"DepthwiseFloatMultiplier2Stride2", true, Kind::Float, {1, 7, 7, 3}, 2, 3, 2, 1, Padding::Valid, Activation::None},
        ConvCase{"DepthwiseUint8Same", true, Kind::UInt8, {1, 8, 6, 4}, 1, 3, 1, 1, Padding::Same, Activation::Relu6},
        ConvCase{"DepthwiseUint8Multiplier2Stride2", true, Kind::UInt8, {1, 7, 7, 3}, 2, 3, 2, 1, Padding::Valid, Activation::None},
        ConvCase{"DepthwiseUint8Dilated", true, Kind::UInt8, {1, 9, 9, 8}, 1, 3, 1, 2, Padding::Same, Activation::Relu},
        ConvCase{"Int8SameStride2Relu6", false, Kind::Int8, {1, 9, 7, 3}, 5, 3, 2, 1, Padding::Same, Activation::Relu6},
        ConvCase{"Int8PerChannelValidDilated", false, Kind::Int8PerChannel, {2, 8, 8, 4}, 3, 3, 1, 2, Padding::Valid, Activation::None},
        ConvCase{"Int8PerChannelPointwiseRelu", false, Kind::Int8PerChannel, {1, 5, 5, 16}, 8, 1, 1, 1, Padding::Same, Activation::Relu},
        ConvCase{"DepthwiseInt8Same", true, Kind::Int8, {1, 8, 6, 4}, 1, 3, 1, 1, Padding::Same, Activation::Relu6},
        ConvCase{"DepthwiseInt8PerChannelMultiplier2Stride2", true, Kind::Int8PerChannel, {1, 7, 7, 3}, 2, 3, 2, 1, Padding::Valid, Activation::None},
        ConvCase{"DepthwiseInt8PerChannelSameRelu6", true, Kind::Int8PerChannel, {1, 9, 9, 8}, 1, 3, 1, 1, Padding::Same, Activation::Relu6}),
    [](const auto& info) { return std::string(info.param.name); });

struct PoolCase {
  const char* name;
  bool average;
  Kind kind;
  Shape input;
  int k, stride;
  Padding padding;
  Activation activation;
};

class Pooling : public ::testing::TestWithParam<PoolCase> {};

// Follows the convolution test without weights: geometry places the windows with dilation 1, and
// each channel is pooled on its own.
TEST_P(Pooling, MatchesAPlainPool) {
  const PoolCase& c = GetParam();
  OneOperator m(c.kind);
  const Quant q{4.0f / 255, 128};
  Reals in;
  const int input = m.input(c.input, q, &in);
  const WindowGeometry g = geometry(c.input, c.k, c.stride, 1, c.padding);
  Reals ref;
  for (int n = 0; n < c.input[0]; ++n)
    for (int oy = 0; oy < g.outH; ++oy)
      for (int ox = 0; ox < g.outW; ++ox)
        for (int ch = 0; ch < c.input[3]; ++ch) {
          double sum = 0;
          // Starting below every float lets a window of only negative values keep its true
          // maximum; a start of 0 would hide it.
          float best = -INFINITY;
          // The average divides by the cells that lie inside the input. In a corner with kernel 3
          // and one padded row and column that is 4, not 9. The padding from geometry is always
          // smaller than the window, so at least one cell is inside.
          int cells = 0;
          for (int ky = 0; ky < c.k; ++ky)
            for (int kx = 0; kx < c.k; ++kx) {
              const int iy = oy * c.stride - g.padTop + ky, ix = ox * c.stride - g.padLeft + kx;
              if (iy < 0 || ix < 0 || iy >= c.input[1] || ix >= c.input[2]) continue;  // padding does not count
              const float v = in[static_cast<std::size_t>(((n * c.input[1] + iy) * c.input[2] + ix) * c.input[3] + ch)];
              sum += v;
              best = std::max(best, v);
              ++cells;
            }
          ref.push_back(activate(c.average ? static_cast<float>(sum / cells) : best, c.activation));
        }
  // A maximum keeps its input's quantisation.
  const int out = m.output({c.input[0], g.outH, g.outW, c.input[3]}, ref, c.average ? std::nullopt : std::optional(q));
  const mw::PoolOptions options{.padding = c.padding, .filterH = c.k, .filterW = c.k, .strideH = c.stride,
                                .strideW = c.stride, .activation = c.activation};
  if (c.average) m.builder.averagePool2d(input, out, options);
  else m.builder.maxPool2d(input, out, options);
  m.check();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pooling,
    ::testing::Values(PoolCase{"AverageFloatValid", true, Kind::Float, {1, 8, 8, 3}, 2, 2, Padding::Valid, Activation::None},
                      PoolCase{"AverageFloatSame", true, Kind::Float, {2, 7, 5, 4}, 3, 2, Padding::Same, Activation::Relu},
                      PoolCase{"AverageUint8Valid", true, Kind::UInt8, {1, 8, 8, 3}, 2, 2, Padding::Valid, Activation::None},
                      PoolCase{"AverageUint8Same", true, Kind::UInt8, {2, 7, 5, 4}, 3, 2, Padding::Same, Activation::Relu6},
                      PoolCase{"MaxFloatSame", false, Kind::Float, {1, 7, 7, 5}, 3, 2, Padding::Same, Activation::None},
                      PoolCase{"MaxFloatValidRelu", false, Kind::Float, {2, 6, 6, 2}, 2, 2, Padding::Valid, Activation::Relu},
                      PoolCase{"MaxUint8Same", false, Kind::UInt8, {1, 7, 7, 5}, 3, 2, Padding::Same, Activation::None},
                      PoolCase{"MaxUint8ValidRelu6", false, Kind::UInt8, {2, 6, 6, 2}, 2, 2, Padding::Valid, Activation::Relu6},
                      PoolCase{"AverageInt8Same", true, Kind::Int8, {2, 7, 5, 4}, 3, 2, Padding::Same, Activation::None},
                      PoolCase{"AverageInt8ValidRelu6", true, Kind::Int8, {1, 8, 8, 3}, 2, 2, Padding::Valid, Activation::Relu6},
                      PoolCase{"MaxInt8Same", false, Kind::Int8, {1, 7, 7, 5}, 3, 2, Padding::Same, Activation::None}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- element-wise and layout ------------------------------------------------------------------

struct BinaryCase {
  const char* name;
  mw::Builtin op;  // ADD, MUL or SUB
  Kind kind;
  Shape a, b;
  Activation activation;
};

class Binary : public ::testing::TestWithParam<BinaryCase> {};

// Both shapes are lined up at their last dimensions, the output takes the larger size in each, and
// every output element is computed by looking up its two operands.
TEST_P(Binary, MatchesTheBroadcastArithmetic) {
  const BinaryCase& c = GetParam();
  OneOperator m(c.kind);
  Reals a, b;
  const int ia = m.input(c.a, {4.0f / 255, 128}, &a);
  // This grid differs from the first input's in scale and zero point and spans about -0.25 to
  // 0.75, so a quantised kernel has to rescale the operands before it can combine them.
  const int ib = m.input(c.b, {1.0f / 255, 64}, &b);
  Shape out(std::max(c.a.size(), c.b.size()));
  // Leading dimensions a shorter shape lacks read as 1: {3, 5, 1} against rank 4 acts as {1, 3, 5,
  // 1}.
  const auto dim = [&](const Shape& s, std::size_t i) { return i < out.size() - s.size() ? 1 : s[i - (out.size() - s.size())]; };
  // Taking the larger size is right because in each dimension the sizes are equal or one of them
  // is 1: {2, 3, 1, 4} with {3, 5, 1} gives {2, 3, 5, 4}.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::max(dim(c.a, i), dim(c.b, i));
  Reals ref;
  std::vector<std::int32_t> at(out.size(), 0);
  for (std::size_t flat = 0; flat < count(out); ++flat) {
    std::size_t rest = flat;
    // Splits the flat index into a position, last dimension first. In {2, 3, 5, 4}, 27 leaves 3,
    // then 6 leaves 1, then 1 leaves 1, which gives {0, 1, 1, 3}. The decrement in the condition
    // lets an unsigned counter reach 0 and stop.
    for (std::size_t i = out.size(); i-- > 0;) {
      at[i] = static_cast<std::int32_t>(rest % static_cast<std::size_t>(out[i]));
      rest /= static_cast<std::size_t>(out[i]);
    }
    // Looks up an operand at the output position, holding its dimensions of size 1 at index 0 so
    // that their single entry is repeated. At {0, 1, 1, 3} the shape {3, 5, 1} reads element 1 * 5
    // + 1 = 6 and {2, 3, 1, 4} reads element 1 * 4 + 3 = 7.
    const auto value = [&](const Shape& s, const Reals& v) {
      std::size_t index = 0;
      for (std::size_t i = out.size() - s.size(); i < out.size(); ++i)
        index = index * static_cast<std::size_t>(dim(s, i)) + static_cast<std::size_t>(dim(s, i) == 1 ? 0 : at[i]);
      return v[index];
    };
    const float x = value(c.a, a), y = value(c.b, b);
    // Any operator other than Mul and Sub counts as an addition, both here and where the operator
    // is written below, so a new one needs a branch in both places.
    ref.push_back(activate(c.op == mw::Builtin::Mul ? x * y : c.op == mw::Builtin::Sub ? x - y : x + y, c.activation));
  }
  const int o = m.output(out, ref);
  if (c.op == mw::Builtin::Mul) m.builder.mul(ia, ib, o, c.activation);
  else if (c.op == mw::Builtin::Sub) m.builder.sub(ia, ib, o, c.activation);
  else m.builder.add(ia, ib, o, c.activation);
  m.check();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Binary,
    ::testing::Values(
        BinaryCase{"AddFloatSameShape", mw::Builtin::Add, Kind::Float, {1, 4, 4, 3}, {1, 4, 4, 3}, Activation::None},
        BinaryCase{"AddFloatBroadcastRelu6", mw::Builtin::Add, Kind::Float, {2, 3, 1, 4}, {3, 5, 1}, Activation::Relu6},
        BinaryCase{"AddUint8SameShapeRelu", mw::Builtin::Add, Kind::UInt8, {1, 4, 4, 3}, {1, 4, 4, 3}, Activation::Relu},
        BinaryCase{"AddUint8BroadcastChannels", mw::Builtin::Add, Kind::UInt8, {1, 5, 5, 8}, {8}, Activation::None},
        BinaryCase{"AddInt8BroadcastRelu6", mw::Builtin::Add, Kind::Int8, {2, 3, 1, 4}, {3, 5, 1}, Activation::Relu6},
        BinaryCase{"MulFloatBroadcast", mw::Builtin::Mul, Kind::Float, {2, 3, 1, 4}, {3, 5, 1}, Activation::None},
        BinaryCase{"MulUint8SameShapeRelu6", mw::Builtin::Mul, Kind::UInt8, {1, 4, 4, 3}, {1, 4, 4, 3}, Activation::Relu6},
        BinaryCase{"MulInt8BroadcastChannels", mw::Builtin::Mul, Kind::Int8, {1, 5, 5, 8}, {1, 1, 1, 8}, Activation::None},
        BinaryCase{"SubFloatRelu", mw::Builtin::Sub, Kind::Float, {1, 4, 4, 3}, {1, 4, 4, 3}, Activation::Relu},
        BinaryCase{"SubUint8Broadcast", mw::Builtin::Sub, Kind::UInt8, {1, 5, 5, 8}, {8}, Activation::None},
        BinaryCase{"SubInt8SameShape", mw::Builtin::Sub, Kind::Int8, {1, 4, 4, 3}, {1, 4, 4, 3}, Activation::None}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnaryCase {
  const char* name;
  mw::Builtin op;
  Kind kind;
  std::function<float(float)> f;
};

class Unary : public ::testing::TestWithParam<UnaryCase> {};

// The function is applied to each real input for the reference, and the output grid is chosen from
// those results. For Quantize the function is the identity, so the operator only moves values from
// the input's grid to that one.
TEST_P(Unary, MatchesTheFunction) {
  const UnaryCase& c = GetParam();
  OneOperator m(c.kind);
  Reals in;
  const Shape shape{1, 6, 7, 5};
  const int input = m.input(shape, {16.0f / 255, 128}, &in);  // -8 .. 8
  Reals ref;
  for (const float v : in) ref.push_back(c.f(v));
  m.builder.op(c.op, {input}, {m.output(shape, ref)});
  m.check();
}

// Results stay above 0, so covering gives the quantised cases a zero point of 0.
const auto sigmoid = [](float x) { return 1.0f / (1.0f + std::exp(-x)); };
// Zero up to -3 and x itself from 3 on; in between it dips to -0.375 at x = -1.5, so the output
// grid needs room below zero.
const auto hardSwish = [](float x) { return x * std::clamp(x + 3, 0.0f, 6.0f) / 6; };
INSTANTIATE_TEST_SUITE_P(
    Cases, Unary,
    ::testing::Values(UnaryCase{"ReluFloat", mw::Builtin::Relu, Kind::Float, [](float x) { return activate(x, Activation::Relu); }},
                      UnaryCase{"ReluUint8", mw::Builtin::Relu, Kind::UInt8, [](float x) { return activate(x, Activation::Relu); }},
                      UnaryCase{"Relu6Float", mw::Builtin::Relu6, Kind::Float, [](float x) { return activate(x, Activation::Relu6); }},
                      UnaryCase{"Relu6Uint8", mw::Builtin::Relu6, Kind::UInt8, [](float x) { return activate(x, Activation::Relu6); }},
                      UnaryCase{"ReluN1To1Float", mw::Builtin::ReluN1To1, Kind::Float, [](float x) { return activate(x, Activation::ReluN1To1); }},
                      UnaryCase{"ReluN1To1Uint8", mw::Builtin::ReluN1To1, Kind::UInt8, [](float x) { return activate(x, Activation::ReluN1To1); }},
                      UnaryCase{"LogisticFloat", mw::Builtin::Logistic, Kind::Float, sigmoid},
                      UnaryCase{"LogisticUint8", mw::Builtin::Logistic, Kind::UInt8, sigmoid},
                      UnaryCase{"LogisticInt8", mw::Builtin::Logistic, Kind::Int8, sigmoid},
                      UnaryCase{"Relu6Int8", mw::Builtin::Relu6, Kind::Int8, [](float x) { return activate(x, Activation::Relu6); }},
                      UnaryCase{"HardSwishFloat", mw::Builtin::HardSwish, Kind::Float, hardSwish},
                      UnaryCase{"HardSwishUint8", mw::Builtin::HardSwish, Kind::UInt8, hardSwish},
                      UnaryCase{"HardSwishInt8", mw::Builtin::HardSwish, Kind::Int8, hardSwish},
                      UnaryCase{"RequantiseUint8", mw::Builtin::Quantize, Kind::UInt8, [](float x) { return x; }},
                      UnaryCase{"RequantiseInt8", mw::Builtin::Quantize, Kind::Int8, [](float x) { return x; }}),
    [](const auto& info) { return std::string(info.param.name); });

// With scale 0.05 and zero point 100 the bytes reach from -5.0 to 7.75. The inputs hit the lower
// end exactly, round to either side of zero (-0.48 steps go to 0, 0.52 steps to 1) and overshoot
// at both ends.
TEST(QuantizeDequantize, ConvertBetweenFloatAndBytes) {
  const Quant q{0.05f, 100};
  const Reals reals{-5.0f, -0.024f, 0.026f, 1.0f, 7.74f, 100.0f, -100.0f};
  mw::ModelBuilder b;
  const int in = b.tensor("in", TensorType::Float32, {7});
  const int bytes = b.tensor("bytes", TensorType::UInt8, {7}, q);
  const int back = b.tensor("back", TensorType::Float32, {7});
  b.op(mw::Builtin::Quantize, {in}, {bytes});
  b.op(mw::Builtin::Dequantize, {bytes}, {back});
  b.inputs({in});
  // The bytes between the two operators are an output as well, so a wrong value can be pinned on
  // one operator or the other.
  b.outputs({bytes, back});
  Loaded loaded(b.finish());
  ASSERT_NE(loaded.interpreter(), nullptr) << loaded.messages();
  const std::vector<Bytes> out = loaded.run({bytesOf(reals)});
  // 7.74 is 154.8 steps, which rounds to 155 and lands on 255, the same byte that 100.0 is clamped
  // to; -100.0 is clamped to 0.
  EXPECT_EQ(out[0], (Bytes{0, 100, 101, 120, 255, 255, 0}));
  const Reals restored = as<float>(out[1]);
  const Reals expected{-5.0f, 0.0f, 0.05f, 1.0f, 7.75f, 7.75f, -5.0f};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(restored[i], expected[i], 1e-6f) << i;
}

struct ConcatCase {
  const char* name;
  Kind kind;
  std::vector<Shape> inputs;
  int axis;
};

class Concatenation : public ::testing::TestWithParam<ConcatCase> {};

// The reference is put together from blocks of the inputs' real values, so it does not depend on
// the grid each input is stored on.
TEST_P(Concatenation, JoinsAlongTheAxis) {
  const ConcatCase& c = GetParam();
  OneOperator m(c.kind);
  const int rank = static_cast<int>(c.inputs[0].size());
  // The reference needs a plain index, while the operator is given c.axis as written, so negative
  // axes are tried on the runtime as well.
  const int axis = c.axis < 0 ? c.axis + rank : c.axis;
  std::vector<Reals> values(c.inputs.size());
  std::vector<int> ids;
  Shape out = c.inputs[0];
  // The size along the axis starts at zero and grows by each input's share; the other dimensions
  // are taken from the first input and have to agree in all of them.
  out[static_cast<std::size_t>(axis)] = 0;
  for (std::size_t i = 0; i < c.inputs.size(); ++i) {
    // Each input on a grid of its own: the bytes of all but matching ones are requantised.
    ids.push_back(m.input(c.inputs[i], {0.02f * static_cast<float>(i + 1), 128}, &values[i]));
    out[static_cast<std::size_t>(axis)] += c.inputs[i][static_cast<std::size_t>(axis)];
  }
  // Everything in front of the axis counts as rows, and each output row takes one chunk from every
  // input in turn. {2, 3, 2} and {2, 3, 5} joined on the last axis have 6 rows of 2 + 5 values, 42
  // in all.
  std::size_t outer = 1;
  for (int d = 0; d < axis; ++d) outer *= static_cast<std::size_t>(out[static_cast<std::size_t>(d)]);
  Reals ref;
  for (std::size_t o = 0; o < outer; ++o)
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      const std::size_t chunk = count(c.inputs[i]) / outer;
      ref.insert(ref.end(), values[i].begin() + static_cast<std::ptrdiff_t>(o * chunk),
                 values[i].begin() + static_cast<std::ptrdiff_t>((o + 1) * chunk));
    }
  m.builder.concatenation(ids, m.output(out, ref), c.axis);
  m.check();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Concatenation,
    ::testing::Values(ConcatCase{"FloatMiddleAxis", Kind::Float, {{1, 3, 1, 4}, {1, 5, 1, 4}, {1, 1, 1, 4}}, 1},
                      ConcatCase{"FloatLastAxisNegative", Kind::Float, {{2, 3, 2}, {2, 3, 5}}, -1},
                      ConcatCase{"Uint8MiddleAxisRequantised", Kind::UInt8, {{1, 3, 1, 4}, {1, 5, 1, 4}, {1, 1, 1, 4}}, 1},
                      ConcatCase{"Uint8FirstAxis", Kind::UInt8, {{2, 3}, {1, 3}}, 0},
                      ConcatCase{"Int8MiddleAxisRequantised", Kind::Int8, {{1, 3, 1, 4}, {1, 5, 1, 4}, {1, 1, 1, 4}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reshape, KeepsTheBytesUnderTheNewShape) {
  // Both settings of the writer's shapeTensor flag have to end in the same shape and the same
  // bytes.
  for (const bool shapeTensor : {false, true}) {
    SCOPED_TRACE(shapeTensor);
    mw::ModelBuilder b;
    const int in = b.tensor("in", TensorType::UInt8, {1, 4, 3, 2}, Quant{0.1f, 3});
    const int out = b.tensor("out", TensorType::UInt8, {}, Quant{0.1f, 3});  // the shape is worked out
    // The -1 stands for whatever is left over: 24 elements / (1 * 2) = 12.
    b.reshape(in, out, {1, -1, 2}, shapeTensor);
    b.inputs({in});
    b.outputs({out});
    Loaded loaded(b.finish());
    ASSERT_NE(loaded.interpreter(), nullptr) << loaded.messages();
    EXPECT_EQ(shapeOf(loaded.output(0)), (Shape{1, 12, 2}));
    Bytes data(24);
    // The 24 bytes run from 0 to 161 in steps of 7 without wrapping, so all differ and a moved one
    // would show.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(loaded.run({data}).at(0), data);
  }
}

// The index of a position in a shape, last dimension fastest.
std::size_t flatIndex(const Shape& shape, const std::vector<std::int32_t>& at) {
  // Multiplies up from the first dimension: in {1, 3, 4, 2} the position {0, 2, 1, 1} gives 2,
  // then 2 * 4 + 1 = 9, then 9 * 2 + 1 = 19.
  std::size_t index = 0;
  for (std::size_t d = 0; d < shape.size(); ++d) index = index * static_cast<std::size_t>(shape[d]) + static_cast<std::size_t>(at[d]);
  return index;
}

// Calls f with every position of a shape in order.
void forEachPosition(const Shape& shape, const std::function<void(const std::vector<std::int32_t>&)>& f) {
  // Counts like an odometer: the last dimension goes up, and one that reaches its size returns to
  // 0 and carries to the one before. An empty shape gives a single call with an empty position, a
  // zero dimension gives none. The callback sees the live counter, so it has to copy what it wants
  // to change.
  std::vector<std::int32_t> at(shape.size(), 0);
  for (std::size_t n = 0; n < count(shape); ++n) {
    f(at);
    for (std::size_t d = shape.size(); d-- > 0;) {
      if (++at[d] < shape[d]) break;
      at[d] = 0;
    }
  }
}

class Pad : public ::testing::TestWithParam<Kind> {};

// Quantised padding is the zero point (real 0), not byte 0.
TEST_P(Pad, SurroundsTheInputWithZeros) {
  OneOperator m(GetParam());
  const Quant q{4.0f / 255, 100};
  const Shape in{1, 3, 4, 2};
  // Pairs of cells before and after, one pair per dimension. {1, 3, 4, 2} grows to {1 + 1, 3 + 3,
  // 4 + 3, 2 + 1} = {2, 6, 7, 3}, the shape written out below.
  const std::vector<std::int32_t> paddings{0, 1, 2, 1, 0, 3, 1, 0};
  Reals values;
  const int input = m.input(in, q, &values);
  const Shape out{2, 6, 7, 3};
  // Starts as all padding; the loop then copies each input value to its place, moved by the cells
  // in front of it. Input {0, 0, 0, 0} lands at {0, 2, 0, 1}.
  Reals ref(count(out), 0.0f);
  forEachPosition(in, [&](const std::vector<std::int32_t>& at) {
    std::vector<std::int32_t> moved = at;
    for (std::size_t d = 0; d < at.size(); ++d) moved[d] += paddings[2 * d];
    ref[flatIndex(out, moved)] = values[flatIndex(in, at)];
  });
  // The output keeps the input's grid, where the zero point is 100. Filling with byte 0 would read
  // as about -1.57 and fail the comparison.
  m.builder.pad(input, m.output(out, ref, q), paddings);
  m.check();
}

INSTANTIATE_TEST_SUITE_P(Kinds, Pad, ::testing::Values(Kind::Float, Kind::UInt8, Kind::Int8));

// The output shape is written out by hand rather than derived from keepDims, so check() tests the
// shape the runtime works out.
struct MeanCase {
  const char* name;
  Kind kind;
  Shape input;
  std::vector<std::int32_t> axes;
  bool keepDims;
  Shape output;
};

class Mean : public ::testing::TestWithParam<MeanCase> {};

TEST_P(Mean, AveragesOverTheAxes) {
  const MeanCase& c = GetParam();
  OneOperator m(c.kind);
  Reals values;
  const int input = m.input(c.input, {4.0f / 255, 100}, &values);
  std::vector<bool> reduced(c.input.size(), false);
  // Negative axes count from the end, so -1 in rank 3 marks dimension 2. Marking flags makes the
  // order of the axes irrelevant.
  for (const std::int32_t a : c.axes) reduced[static_cast<std::size_t>(a < 0 ? a + static_cast<std::int32_t>(c.input.size()) : a)] = true;
  Shape kept;  // the output's shape with the reduced dimensions kept as 1
  for (std::size_t d = 0; d < c.input.size(); ++d) kept.push_back(reduced[d] ? 1 : c.input[d]);
  Reals sums(count(kept), 0.0f);
  // Each input value is added to the output cell reached by setting its reduced coordinates to 0.
  forEachPosition(c.input, [&](const std::vector<std::int32_t>& at) {
    std::vector<std::int32_t> target = at;
    for (std::size_t d = 0; d < at.size(); ++d)
      if (reduced[d]) target[d] = 0;
    sums[flatIndex(kept, target)] += values[flatIndex(c.input, at)];
  });
  // Every output cell averages the same number of inputs: {2, 5, 6, 3} over height and width has
  // 180 / 6 = 30 for each.
  const float cells = static_cast<float>(count(c.input) / count(kept));
  for (float& v : sums) v /= cells;
  // Dimensions of size 1 do not change the flat order, so the same sums serve whether they are
  // kept or dropped. Reducing every axis leaves one value under an empty shape.
  m.builder.mean(input, m.output(c.output, sums), c.axes, c.keepDims);
  m.check();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mean,
    ::testing::Values(MeanCase{"FloatHeightAndWidthKept", Kind::Float, {2, 5, 6, 3}, {1, 2}, true, {2, 1, 1, 3}},
                      MeanCase{"Uint8HeightAndWidthKept", Kind::UInt8, {1, 7, 7, 8}, {1, 2}, true, {1, 1, 1, 8}},
                      MeanCase{"Int8HeightAndWidthDropped", Kind::Int8, {1, 4, 6, 5}, {2, 1}, false, {1, 5}},
                      MeanCase{"Uint8LastAxisNegative", Kind::UInt8, {2, 3, 4}, {-1}, false, {2, 3}},
                      MeanCase{"FloatEveryAxis", Kind::Float, {2, 3, 4}, {0, 1, 2}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ResizeCase {
  const char* name;
  Kind kind;
  bool bilinear;
  Shape input;
  std::int32_t height, width;
  mw::ResizeOptions options;
};

class Resize : public ::testing::TestWithParam<ResizeCase> {};

// The format's rules: the output's row y samples the input at (y + ½) × in / out − ½ with
// centred pixels, at y × (in − 1) / (out − 1) with aligned corners, at y × in / out otherwise;
// nearest neighbour rounds down (rounds, with aligned corners) and clamps.
TEST_P(Resize, SamplesWhereTheFormatSays) {
  const ResizeCase& c = GetParam();
  OneOperator m(c.kind);
  const Quant q{4.0f / 255, 128};
  Reals values;
  const int input = m.input(c.input, q, &values);
  const mw::ResizeOptions& o = c.options;
  // Input cells per output cell. Aligned corners map the last output onto the last input, 4 rows
  // to 7 giving 3 / 6 = 0.5. An output of size 1 would divide by zero there, so it uses the plain
  // ratio.
  const auto scale = [&](int in, int out) {
    return o.alignCorners && out > 1 ? float(in - 1) / float(out - 1) : float(in) / float(out);
  };
  const float sy = scale(c.input[1], c.height), sx = scale(c.input[2], c.width);
  const Shape out{c.input[0], c.height, c.width, c.input[3]};
  Reals ref;
  forEachPosition(out, [&](const std::vector<std::int32_t>& at) {
    const auto pixel = [&](int y, int x) { return values[flatIndex(c.input, {at[0], y, x, at[3]})]; };
    if (!c.bilinear) {
      const float offset = o.halfPixelCenters ? 0.5f : 0.0f;
      // With centred pixels, 5 columns to 3 have scale 5 / 3 and sample 0.83, 2.5 and 4.17, which
      // round down to 0, 2 and 4. With aligned corners, 6 rows to 3 have scale 2.5, so row 1
      // rounds from 2.5 up to 3.
      const auto nearest = [&](int i, float s, int size) {
        const float v = (float(i) + offset) * s;
        return std::clamp(static_cast<int>(o.alignCorners ? std::round(v) : std::floor(v)), 0, size - 1);
      };
      ref.push_back(pixel(nearest(at[1], sy, c.input[1]), nearest(at[2], sx, c.input[2])));
      return;
    }
    const auto source = [&](int i, float s) { return o.halfPixelCenters ? (float(i) + 0.5f) * s - 0.5f : float(i) * s; };
    const float y = source(at[1], sy), x = source(at[2], sx);
    // Centred pixels can start before the input: 4 rows to 8 put row 0 at -0.25, whose floor of -1
    // is raised to 0. At the far end the upper neighbour is held to the last row and column in the
    // same way.
    const int y0 = std::max(static_cast<int>(std::floor(y)), 0), x0 = std::max(static_cast<int>(std::floor(x)), 0);
    const int y1 = std::min(static_cast<int>(std::ceil(y)), c.input[1] - 1);
    const int x1 = std::min(static_cast<int>(std::ceil(x)), c.input[2] - 1);
    // These may fall outside 0..1 at the first row or column: at -0.25 the weights are 1.25 and
    // -0.25. Both neighbours are then the same pixel and the weights still add up to 1, so the
    // edge value comes out unchanged.
    const float dy = y - float(y0), dx = x - float(x0);
    ref.push_back(pixel(y0, x0) * (1 - dy) * (1 - dx) + pixel(y1, x0) * dy * (1 - dx) + pixel(y0, x1) * (1 - dy) * dx +
                  pixel(y1, x1) * dy * dx);
  });
  // Blends and copies of input values stay within the input's range, so its quantisation holds the
  // output too.
  const int output = m.output(out, ref, q);
  if (c.bilinear) m.builder.resizeBilinear(input, output, c.height, c.width, o);
  else m.builder.resizeNearestNeighbor(input, output, c.height, c.width, o);
  m.check();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Resize,
    ::testing::Values(
        ResizeCase{"BilinearFloatHalfPixelCentres", Kind::Float, true, {1, 4, 5, 3}, 8, 9, {.halfPixelCenters = true}},
        ResizeCase{"BilinearFloatAlignedCorners", Kind::Float, true, {2, 4, 5, 2}, 7, 9, {.alignCorners = true}},
        ResizeCase{"BilinearFloatPlainDown", Kind::Float, true, {1, 6, 8, 2}, 4, 3, {}},
        ResizeCase{"BilinearUint8HalfPixelCentres", Kind::UInt8, true, {1, 4, 5, 3}, 8, 9, {.halfPixelCenters = true}},
        ResizeCase{"BilinearUint8AlignedCorners", Kind::UInt8, true, {1, 4, 5, 3}, 7, 9, {.alignCorners = true}},
        ResizeCase{"BilinearInt8Plain", Kind::Int8, true, {1, 4, 5, 3}, 6, 8, {}},
        ResizeCase{"NearestFloatPlain", Kind::Float, false, {1, 4, 5, 3}, 8, 10, {}},
        ResizeCase{"NearestUint8HalfPixelCentres", Kind::UInt8, false, {1, 4, 5, 3}, 7, 3, {.halfPixelCenters = true}},
        ResizeCase{"NearestInt8AlignedCorners", Kind::Int8, false, {2, 6, 6, 2}, 3, 9, {.alignCorners = true}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SliceCase {
  const char* name;
  std::vector<std::int32_t> begin, end, strides;
  // Bit d speaks for dimension d. A begin of 1 leaves the start of dimension 0 open, an end of 7
  // leaves all three ends open, and a shrink of 5 takes a single index in dimensions 0 and 2 and
  // drops both from the output shape.
  mw::SliceMasks masks;
  Shape output;
  Reals values;  // of the input [2, 3, 4] holding 0, 1, 2, … in order
};

class StridedSlice : public ::testing::TestWithParam<SliceCase> {};

TEST_P(StridedSlice, TakesTheSelectedElementsInOrder) {
  const SliceCase& c = GetParam();
  for (const Kind kind : {Kind::Float, Kind::UInt8, Kind::Int8}) {
    SCOPED_TRACE(static_cast<int>(kind));
    OneOperator m(kind);
    // A scale of 1 with zero point 0 makes each byte its own real value, so the expected lists can
    // be written as element numbers. For int8 the same 23 is stored as -105 with zero point -128.
    const Quant q{1.0f, 0};
    Bytes grid(24);
    for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<std::uint8_t>(i);
    Reals values;
    const int input = m.input({2, 3, 4}, q, &values, grid);
    // The input's grid is passed on explicitly: a slice copies values, and the empty result of one
    // case has no values to derive a grid from.
    m.builder.stridedSlice(input, m.output(c.output, c.values, q), c.begin, c.end, c.strides, c.masks);
    m.check();
  }
}

// Element numbers are row * 12 + column * 4 + depth. In NegativeIndicesAndClampedEnds the begins
// become 1, 1 and 0 and the ends 2, 3 and 2, which selects 16, 17, 20 and 21. In NothingBetween
// the middle range runs from 2 to 1 with a forward step, so that dimension is 0 and no value is
// left.
INSTANTIATE_TEST_SUITE_P(
    Cases, StridedSlice,
    ::testing::Values(
        SliceCase{"Steps", {0, 0, 1}, {2, 3, 4}, {1, 2, 2}, {}, {2, 2, 2}, {1, 3, 9, 11, 13, 15, 21, 23}},
        SliceCase{"NegativeIndicesAndClampedEnds", {-1, -2, 0}, {5, 99, -2}, {1, 1, 1}, {}, {1, 2, 2}, {16, 17, 20, 21}},
        SliceCase{"BackwardsWithOpenEnds", {0, 2, 3}, {0, 0, 0}, {1, -1, -2}, {.begin = 1, .end = 7}, {2, 3, 2},
                  {11, 9, 7, 5, 3, 1, 23, 21, 19, 17, 15, 13}},
        SliceCase{"DroppingDimensions", {1, 0, -1}, {2, 3, 0}, {1, 1, 1}, {.end = 2, .shrink = 5}, {3}, {15, 19, 23}},
        SliceCase{"NothingBetween", {0, 2, 0}, {2, 1, 4}, {1, 1, 1}, {}, {2, 0, 4}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A model resized to another input shape gives what the model written for that shape gives.
TEST(ResizeInput, GivesWhatAModelWrittenForTheNewShapeGives) {
  // The output is declared without a shape, so the runtime has to work it out from the input; a
  // fixed one could not follow the resize.
  const auto write = [](const Shape& shape) {
    mw::ModelBuilder b;
    const int in = b.tensor("in", TensorType::Float32, shape);
    const int out = b.tensor("out", TensorType::Float32, {});
    Reals weights;
    // The pattern repeats every 7 weights while each of the two filters has 18, so the filters
    // differ. The values run from -0.4 to about 0.46, giving both signs for the Relu to act on.
    for (int i = 0; i < 2 * 3 * 3 * 2; ++i) weights.push_back(static_cast<float>(i % 7) / 7 - 0.4f);
    b.conv2d(in, b.constant("filter", {2, 3, 3, 2}, weights), -1, out, {.strideH = 2, .activation = Activation::Relu});
    b.inputs({in});
    b.outputs({out});
    return b.finish();
  };
  const Shape bigger{2, 7, 5, 2};
  Reals picture;
  for (std::size_t i = 0; i < count(bigger); ++i) picture.push_back(static_cast<float>(i % 11) / 5 - 1);

  Loaded resized(write({1, 4, 4, 2}));
  ASSERT_NE(resized.interpreter(), nullptr) << resized.messages();
  // Resizing makes the earlier allocation stale, so the tensors have to be allocated again before
  // the model may be run or its output shape read.
  ASSERT_EQ(TfLiteInterpreterResizeInputTensor(resized.interpreter(), 0, bigger.data(), 4), kTfLiteOk);
  ASSERT_EQ(TfLiteInterpreterAllocateTensors(resized.interpreter()), kTfLiteOk) << resized.messages();
  // The batch follows the input to 2, 7 rows with stride 2 become 4, and the 5 columns stay.
  EXPECT_EQ(shapeOf(resized.output(0)), (Shape{2, 4, 5, 2}));
  Loaded written(write(bigger));
  ASSERT_NE(written.interpreter(), nullptr) << written.messages();
  // The bytes are compared exactly, with no tolerance: both interpreters should do the same
  // arithmetic on the same numbers.
  EXPECT_EQ(resized.run({bytesOf(picture)}), written.run({bytesOf(picture)}));
}

// ---- detection post-processing ------------------------------------------------------------------

// Three anchors of size 0.2 x 0.2: the first two overlap (IoU 0.6 once decoded), the third stands
// apart.
// Encodings move the first box down by 0.5 of its anchor height (y / y_scale * h) and widen the
// third (exp(w / w_scale)); two classes after a background score.
struct Detections {
  Reals boxes, classes, scores;
  // A float because the operator writes its count as a Float32 tensor like its other outputs.
  float count;
};

// Builds the three-anchor model with the given limits, runs it once on fixed encodings and scores,
// and hands back the four outputs as floats.
Detections detect(bool regularNms, int maxDetections, int maxClassesPerDetection) {
  mw::ModelBuilder b;
  const int encodings = b.tensor("encodings", TensorType::Float32, {1, 3, 4});
  const int scores = b.tensor("scores", TensorType::Float32, {1, 3, 3});
  // Each anchor is centre y, centre x, height, width.
  const Reals anchorValues{0.3f, 0.3f, 0.2f, 0.2f, 0.45f, 0.3f, 0.2f, 0.2f, 0.7f, 0.7f, 0.2f, 0.2f};
  const int anchors = b.constant("anchors", {3, 4}, anchorValues);
  std::vector<int> outs;
  for (const char* name : {"boxes", "classes", "scores_out", "count"}) outs.push_back(b.tensor(name, TensorType::Float32, {}));
  mw::DetectionOptions options;
  options.maxDetections = maxDetections;
  options.maxClassesPerDetection = maxClassesPerDetection;
  options.useRegularNms = regularNms;
  // The background column is not counted, so two classes go with three scores per anchor.
  options.numClasses = 2;
  options.nmsScoreThreshold = 0.25f;
  options.nmsIouThreshold = 0.5f;
  b.detectionPostProcess(encodings, scores, anchors, outs, options);
  b.inputs({encodings, scores});
  b.outputs(outs);
  Loaded loaded(b.finish());
  // An ASSERT cannot be used in a function that returns a value, so a failed load is recorded here
  // and an empty result returned; the callers' own checks then fail as well.
  EXPECT_NE(loaded.interpreter(), nullptr) << loaded.messages();
  if (!loaded.interpreter()) return {};
  // The outputs have room for every slot the options allow, used or not: one detection with two
  // classes gives two rows.
  EXPECT_EQ(shapeOf(loaded.output(0)), (Shape{1, maxDetections * maxClassesPerDetection, 4}));
  // The 5.0 in the first row comes out as half an anchor height, a shift of 0.1. The last width
  // encoding is log 2 times 5, which the decoding turns back into a factor of 2.
  const Reals encodingValues{5.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5.0f * std::log(2.0f)};
  // background, class 0, class 1
  const Reals scoreValues{0.9f, 0.8f, 0.3f, 0.1f, 0.7f, 0.6f, 0.0f, 0.2f, 0.5f};
  const std::vector<Bytes> out = loaded.run({bytesOf(encodingValues), bytesOf(scoreValues)});
  return {as<float>(out[0]), as<float>(out[1]), as<float>(out[2]), as<float>(out[3]).at(0)};
}

void expectFloats(const Reals& got, const Reals& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "at " << i;
}

// Corners in the order top, left, bottom, right. The centre moves from y 0.3 to 0.4 and the half
// size is 0.1. Against the next box it shares 0.15 of a joint height of 0.25, which is the IoU of
// 0.6.
const Reals kBox0{0.3f, 0.2f, 0.5f, 0.4f};    // anchor 0 moved down by 0.1
const Reals kBox1{0.35f, 0.2f, 0.55f, 0.4f};  // anchor 1 as it is
const Reals kBox2{0.6f, 0.5f, 0.8f, 0.9f};    // anchor 2 twice as wide

Reals concat(std::initializer_list<Reals> parts) {
  Reals all;
  for (const Reals& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(DetectionPostProcess, AcrossClassesKeepsTheBestBoxOfEachOverlap) {
  // Best scores: box 0 0.8 (class 0), box 1 0.7 (class 0), box 2 0.5 (class 1). Boxes 0 and 1
  // overlap by IoU 0.6 > 0.5, so box 1 goes.
  const Detections d = detect(false, 3, 1);
  // Two boxes are left for three slots. The unused slot is expected to be all zeros, class
  // included, so only the count tells it from a detection of class 0.
  EXPECT_EQ(d.count, 2.0f);
  expectFloats(d.boxes, concat({kBox0, kBox2, {0, 0, 0, 0}}));
  expectFloats(d.classes, {0, 1, 0});
  expectFloats(d.scores, {0.8f, 0.5f, 0});
}

TEST(DetectionPostProcess, AcrossClassesReportsSeveralClassesPerBox) {
  // With room for one box and two classes, box 0 fills both rows, its classes ordered by score.
  // The count is of boxes, so it is 1 although two rows are filled.
  const Detections d = detect(false, 1, 2);
  EXPECT_EQ(d.count, 1.0f);
  expectFloats(d.boxes, concat({kBox0, kBox0}));
  expectFloats(d.classes, {0, 1});
  expectFloats(d.scores, {0.8f, 0.3f});
}

TEST(DetectionPostProcess, RegularSuppressesWithinEachClass) {
  // Class 0: box 0 (0.8) suppresses box 1 (0.7); box 2 (0.2) is under the score threshold. Class 1:
  // box 1 (0.6) and box 2 (0.5) stay, box 0 (0.3) goes under box 1. Best first.
  const Detections d = detect(true, 4, 1);
  // Box 1 loses to box 0 in class 0 only and still appears under class 1, unlike in the mode
  // across classes. The fourth slot stays zero.
  EXPECT_EQ(d.count, 3.0f);
  expectFloats(d.boxes, concat({kBox0, kBox1, kBox2, {0, 0, 0, 0}}));
  expectFloats(d.classes, {0, 1, 1, 0});
  expectFloats(d.scores, {0.8f, 0.6f, 0.5f, 0});
}

TEST(DetectionPostProcess, KeepsOnlyTheTopDetections) {
  // The same ranking as in the test before, 0.8, 0.6, 0.5, cut after two, so the limit drops the
  // weakest detection.
  const Detections d = detect(true, 2, 1);
  EXPECT_EQ(d.count, 2.0f);
  expectFloats(d.scores, {0.8f, 0.6f});
}

// ---- the demo models ------------------------------------------------------------------------------

TEST(DemoModels, RunAndDetectTheirTenBoxes) {
  for (const std::string name : {"small-ssd-uint8", "small-ssd-int8", "small-ssd-float"}) {
    SCOPED_TRACE(name);
    Loaded loaded(mw::demoModel(name));
    ASSERT_NE(loaded.interpreter(), nullptr) << loaded.messages();
    // The size is read from the model's own input tensor, so the loop fits both one-byte and float
    // inputs.
    Bytes picture(TfLiteTensorByteSize(loaded.input(0)));
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 37 % 251);
    // Arbitrary bytes read as floats could be huge or not numbers at all, so a float model gets a
    // ramp from -1 to about 0.89 instead, one value for every four bytes.
    if (TfLiteTensorType(loaded.input(0)) == kTfLiteFloat32) {
      Reals reals;
      for (std::size_t i = 0; i < picture.size() / 4; ++i) reals.push_back(static_cast<float>(i % 19) / 9.5f - 1.0f);
      picture = bytesOf(reals);
    }
    const std::vector<Bytes> out = loaded.run({picture});
    ASSERT_EQ(out.size(), 4u);
    // The fourth output is the number of detections.
    EXPECT_EQ(as<float>(out[3]).at(0), 10.0f);
  }
}

// Finds the tensors feeding the post-processing, makes them the model's outputs and checks their
// names and shapes after loading.
TEST(RawOutputs, CuttingAtThePostProcessingGivesItsInputs) {
  const Bytes full = mw::demoModel("small-ssd-uint8");
  const std::vector<int> feeds = mw::postProcessInputs(full, 2);
  Loaded cut(mw::withOutputs(full, feeds));
  ASSERT_NE(cut.interpreter(), nullptr) << cut.messages();
  ASSERT_EQ(TfLiteInterpreterGetOutputTensorCount(cut.interpreter()), 2);
  EXPECT_STREQ(TfLiteTensorName(cut.output(0)), "box_encodings");
  EXPECT_STREQ(TfLiteTensorName(cut.output(1)), "class_scores");
  EXPECT_EQ(shapeOf(cut.output(0)), (Shape{1, 288, 4}));
  // One row for each of the 288 boxes, with three scores where the box output has four
  // coordinates.
  EXPECT_EQ(shapeOf(cut.output(1)), (Shape{1, 288, 3}));
  // Once cut, the model is expected to have no post-processing inputs to find, and asking for them
  // has to throw rather than return something.
  EXPECT_THROW(mw::postProcessInputs(mw::withOutputs(full, feeds), 2), std::runtime_error);
}

}  // namespace
}  // namespace runtime_test
