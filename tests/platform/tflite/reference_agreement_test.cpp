// The project's runtime against an independent reading of the same files (Arm NN's reference
// backend): the small writer-made detectors on a few pictures, the post-processing operator, and
// one small model per operator.
#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <tflite_schema/model_generated.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <tuple>

#include "DetectorAgreement.h"

namespace agreement {
namespace {

// The raw tensors: at most a step or two of their grids apart, layer upon layer, since the
// reference requantises through float and rounds a value now and then the other way; in the
// float model the arithmetic's own rounding.
INSTANTIATE_TEST_SUITE_P(Pictures, DetectorAgreement,
                         ::testing::ValuesIn(detectorCases({"small-ssd-uint8", "small-ssd-int8", "small-ssd-float"},
                                                           {Pattern::Gradient, Pattern::Blocks, Pattern::Noise}, 2,
                                                           0.1)),
                         detectorCaseName);

// ---- the post-processing operator on its own ---------------------------------------------------

struct PostProcessCase {
  // Also becomes the last part of the GoogleTest name, so it must be unique in the table and made
  // of letters, digits or underscores.
  const char* name;
  mw::DetectionOptions options;
};

// Several classes per box are left out: Arm NN 20.08 reads max_classes_per_detection > 1
// differently from the file format's meaning, so it is no reference for them.
const PostProcessCase kPostProcessCases[] = {
    {"AcrossClasses", {.numClasses = 3}},
    {"PerClass", {.detectionsPerClass = 4, .useRegularNms = true, .numClasses = 3}},
    {"ScoreThresholdLeavesSlotsEmpty", {.nmsScoreThreshold = 0.85f, .nmsIouThreshold = 0.4f, .numClasses = 3}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the struct's bytes.
void PrintTo(const PostProcessCase& c, std::ostream* os) { *os << c.name; }

class PostProcessAgreement : public ::testing::TestWithParam<PostProcessCase> {};

// Random encodings and scores over a grid of overlapping anchors, so that suppression has work.
TEST_P(PostProcessAgreement, DetectionsAgreeWithReference) {
  const mw::DetectionOptions& o = GetParam().options;
  // 36 anchors, six rows of six.
  constexpr int kGrid = 6, kAnchors = kGrid * kGrid;
  mw::ModelBuilder b;
  const int encodings = b.tensor("box_encodings", mw::TensorType::Float32, {1, kAnchors, 4});
  // One column more than there are classes, 4 for 3, since the operator's score layout includes a
  // background column.
  const int scores = b.tensor("class_scores", mw::TensorType::Float32, {1, kAnchors, o.numClasses + 1});
  std::vector<float> anchors;
  // Each anchor is centre y, centre x, height, width in fractions of the picture. Centres lie 1/6
  // ≈ 0.17 apart while the boxes are 0.35 by 0.3, so neighbours overlap. The first is centred at
  // 0.083, 0.083.
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x)
      anchors.insert(anchors.end(), {(y + 0.5f) / kGrid, (x + 0.5f) / kGrid, 0.35f, 0.3f});
  const int anchorTensor = b.constant("anchors", {kAnchors, 4}, std::span<const float>(anchors));
  // The operator's result tensors have a fixed number of rows, whatever the number of detections
  // found; the count output tells how many are filled.
  const int rows = o.maxDetections * o.maxClassesPerDetection;
  // The operator identifies its results by position: boxes, classes, scores, count. The names are
  // what detections() looks them up by further down.
  const std::vector<int> outs{
      b.tensor("boxes", mw::TensorType::Float32, {1, rows, 4}), b.tensor("classes", mw::TensorType::Float32, {1, rows}),
      b.tensor("scores", mw::TensorType::Float32, {1, rows}), b.tensor("count", mw::TensorType::Float32, {1})};
  b.detectionPostProcess(encodings, scores, anchorTensor, outs, o);
  b.inputs({encodings, scores});
  b.outputs(outs);
  const Bytes file = b.finish();
  const reference::ArmnnModel ref(file);
  reference::CApiModel project(file, 2);

  // Slots and suppression are taken from the case itself, so a case with other limits or another
  // overlap threshold is judged by its own options.
  const DetectionTolerance tol{.threshold = 0.3f,
                               .score = 1e-5f,
                               .overlap = 0.99f,
                               .slots = static_cast<std::size_t>(rows),
                               .suppression = o.nmsIouThreshold};
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("input seed " + std::to_string(seed));
    // Seeding per round makes a failure repeatable. The generator's sequence is fixed by the
    // standard but the distribution's mapping to floats is not, so another standard library may
    // give other values.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> encoding(-1.5f, 1.5f), score(0.0f, 1.0f);
    // Both vectors hold 36 × 4 = 144 floats in the cases above. They draw from one generator in
    // turn, so swapping the two loops would change the inputs.
    std::vector<float> e(kAnchors * 4), c(static_cast<std::size_t>(kAnchors * (o.numClasses + 1)));
    for (float& v : e) v = encoding(random);
    for (float& v : c) v = score(random);
    // run() takes raw buffers of exactly the tensor's size: 144 floats become 576 bytes.
    const auto bytes = [](const std::vector<float>& v) {
      Bytes out(v.size() * sizeof(float));
      std::memcpy(out.data(), v.data(), out.size());
      return out;
    };
    // The buffers follow the order given to b.inputs(): encodings, then scores.
    const Outputs want = ref.run({bytes(e), bytes(c)}), got = project.run({bytes(e), bytes(c)});
    const std::vector<Detection> refDetections = detections(want, {"boxes", "classes", "scores", "count"});
    EXPECT_GT(expectDetectionsAgree(refDetections, detections(got, {"boxes", "classes", "scores", "count"}), tol), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, PostProcessAgreement, ::testing::ValuesIn(kPostProcessCases),
                         [](const ::testing::TestParamInfo<PostProcessCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- small models -----------------------------------------------------------------------------

// A model under construction, with seeded weights.
class Small {
 public:
  // Public because the cases add their operators to it directly; the helpers below only create
  // tensors and constants. The int they return is how operators, inputs() and outputs() refer to a
  // tensor.
  mw::ModelBuilder b;

  int u8(const std::string& name, const std::vector<std::int32_t>& shape, mw::Quant q) {
    return b.tensor(name, mw::TensorType::UInt8, shape, q);
  }
  int f32(const std::string& name, const std::vector<std::int32_t>& shape) {
    return b.tensor(name, mw::TensorType::Float32, shape);
  }
  int weightsU8(const std::string& name, const std::vector<std::int32_t>& shape, mw::Quant q) {
    Bytes bytes(count(shape));
    // Bytes 64 to 191, which around zero point 128 means -64 to 63 steps: both signs occur, and
    // the extremes are avoided. With scale 0.02 the weights run from -1.28 to 1.26.
    for (std::uint8_t& v : bytes) v = static_cast<std::uint8_t>(64 + m_random() % 128);
    return b.constant(name, mw::TensorType::UInt8, shape, bytes, q);
  }
  // The scale must be input scale × weight scale, the unit in which a convolution accumulates,
  // with zero point 0. For 1/128 and 0.02 that is 0.00015625, so the largest value, 2000, adds
  // 0.3125.
  int biasI32(const std::string& name, std::int32_t n, float scale) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(n));
    // The cast comes before the subtraction: the generator's result is unsigned, and taking 2000
    // off it directly would wrap.
    for (std::int32_t& v : values) v = static_cast<std::int32_t>(m_random() % 4001) - 2000;
    return b.constant(name, {n}, std::span<const std::int32_t>(values), mw::Quant{scale, 0});
  }
  int s8(const std::string& name, const std::vector<std::int32_t>& shape, mw::Quant q) {
    return b.tensor(name, mw::TensorType::Int8, shape, q);
  }
  // Symmetric int8 weights, one scale per index along `axis` (the output channels).
  int weightsS8PerChannel(const std::string& name, const std::vector<std::int32_t>& shape, int axis,
                          std::vector<float>* scales) {
    Bytes bytes(count(shape));
    // The unsigned subtraction wraps, and the narrowing to int8 brings it back: a remainder of 0
    // gives -127, one of 254 gives 127. -128 never occurs, as symmetric int8 weights leave it out.
    for (std::uint8_t& v : bytes) v = static_cast<std::uint8_t>(static_cast<std::int8_t>(m_random() % 255 - 127));
    const auto channels = static_cast<std::size_t>(shape[static_cast<std::size_t>(axis)]);
    scales->clear();
    // The scales cycle through 0.002, 0.004, 0.006, 0.008 and 0.010, so neighbouring channels
    // always differ and a mix-up of channels shows. A sixth channel starts again at 0.002.
    for (std::size_t c = 0; c < channels; ++c) scales->push_back(0.002f * static_cast<float>(1 + c % 5));
    return b.constant(name, mw::TensorType::Int8, shape, bytes,
                      mw::ChannelQuant{*scales, std::vector<std::int64_t>(channels, 0), axis});
  }
  // Symmetric int8 weights with one scale.
  int weightsS8(const std::string& name, const std::vector<std::int32_t>& shape, float scale) {
    // One byte per element, so the element count is the buffer's size as well.
    Bytes bytes(count(shape));
    for (std::uint8_t& v : bytes) v = static_cast<std::uint8_t>(static_cast<std::int8_t>(m_random() % 255 - 127));
    return b.constant(name, mw::TensorType::Int8, shape, bytes, mw::Quant{scale, 0});
  }
  // Takes the scales that weightsS8PerChannel() wrote, so that has to be called first. There is
  // one bias per weight scale, in the unit input scale × that channel's scale: 1/128 × 0.004 =
  // 0.00003125.
  int biasI32PerChannel(const std::string& name, float inputScale, const std::vector<float>& weightScales) {
    std::vector<std::int32_t> values(weightScales.size());
    std::vector<float> scales;
    for (std::int32_t& v : values) v = static_cast<std::int32_t>(m_random() % 4001) - 2000;
    for (const float w : weightScales) scales.push_back(inputScale * w);
    // The quantised axis is 0 here whatever the weights' axis was, because a bias has just one
    // dimension.
    return b.constant(name, {static_cast<std::int32_t>(values.size())}, std::span<const std::int32_t>(values),
                      mw::ChannelQuant{scales, std::vector<std::int64_t>(scales.size(), 0), 0});
  }
  // Small values on both sides of zero, so activations have something to cut off and sums stay
  // moderate.
  int constF32(const std::string& name, const std::vector<std::int32_t>& shape) {
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> values(count(shape));
    for (float& v : values) v = d(m_random);
    return b.constant(name, shape, std::span<const float>(values));
  }

 private:
  // The product of the dimensions: {4, 3, 3, 3} gives 108.
  static std::size_t count(const std::vector<std::int32_t>& shape) {
    std::size_t n = 1;
    for (std::int32_t d : shape) n *= static_cast<std::size_t>(d);
    return n;
  }
  // The fixed seed gives each Small the same sequence. Where weights and bias are drawn in one
  // argument list the compiler picks the order, so their values may differ between builds; both
  // runtimes still read the same finished file.
  std::mt19937 m_random{77};
};

struct SmallCase {
  const char* name;
  // Called once per test on a fresh Small, before finish().
  std::function<void(Small&)> build;  // sets the model's inputs and outputs
};

// kImage spans -1 (byte 0) to 127/128 (byte 255). kRelu6 maps 0 to 255 exactly onto 0 to 6, so
// saturating the byte is the same as clamping the activation.
const mw::Quant kImage{1.0f / 128, 128}, kWeights{0.02f, 128}, kRelu6{6.0f / 255, 0};

const SmallCase kSmallCases[] = {
    {"ConvolutionSameRelu6",
     [](Small& m) {
       // Same padding at stride 1 keeps the 9 × 9 size. The filters are ordered output channels,
       // height, width, input channels: {4, 3, 3, 3}.
       const int in = m.u8("in", {1, 9, 9, 3}, kImage), out = m.u8("out", {1, 9, 9, 4}, kRelu6);
       m.b.conv2d(in, m.weightsU8("w", {4, 3, 3, 3}, kWeights), m.biasI32("b", 4, kImage.scale * kWeights.scale), out,
                  {.activation = mw::Activation::Relu6});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"ConvolutionValidStride2",
     [](Small& m) {
       // Without padding, (9 - 3) / 2 + 1 = 4 positions fit each way. The output's zero point of
       // 120 lets negative results through, from -3.6 to 4.05.
       const int in = m.u8("in", {1, 9, 9, 3}, kImage), out = m.u8("out", {1, 4, 4, 5}, {0.03f, 120});
       m.b.conv2d(in, m.weightsU8("w", {5, 3, 3, 3}, kWeights), m.biasI32("b", 5, kImage.scale * kWeights.scale), out,
                  {.padding = mw::Padding::Valid, .strideH = 2, .strideW = 2});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"DepthwiseSameRelu6",
     [](Small& m) {
       // A depthwise filter has a leading 1 and its channels last, unlike the convolution's
       // filters above.
       const int in = m.u8("in", {1, 9, 9, 3}, kImage), out = m.u8("out", {1, 9, 9, 3}, kRelu6);
       m.b.depthwiseConv2d(in, m.weightsU8("w", {1, 3, 3, 3}, kWeights),
                           m.biasI32("b", 3, kImage.scale * kWeights.scale), out,
                           {.activation = mw::Activation::Relu6});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"DepthwiseMultiplier2ValidStride2",
     [](Small& m) {
       // Three input channels times a multiplier of 2 give the 6 in the output, the filter's last
       // dimension and the bias.
       const int in = m.u8("in", {1, 9, 9, 3}, kImage), out = m.u8("out", {1, 4, 4, 6}, {0.02f, 128});
       m.b.depthwiseConv2d(in, m.weightsU8("w", {1, 3, 3, 6}, kWeights),
                           m.biasI32("b", 6, kImage.scale * kWeights.scale), out,
                           {.padding = mw::Padding::Valid, .strideH = 2, .strideW = 2, .depthMultiplier = 2});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"AddOfDifferentScalesRelu",
     [](Small& m) {
       const int a = m.u8("a", {1, 5, 5, 4}, {0.05f, 100}), c = m.u8("b", {1, 5, 5, 4}, {0.02f, 140});
       // Zero point 20 makes the relu visible: real 0 is byte 20, so the clamp has to stop there
       // and not at byte 0.
       const int out = m.u8("out", {1, 5, 5, 4}, {0.06f, 20});
       m.b.add(a, c, out, mw::Activation::Relu);
       m.b.inputs({a, c});
       m.b.outputs({out});
     }},
    {"ConcatenationOfDifferentScales",
     [](Small& m) {
       // Only the first input needs rescaling. Its byte 101 is 0.05, half a step of the output's
       // 0.1 grid, so this case leans on how ties are rounded.
       const int a = m.u8("a", {1, 4, 4, 2}, {0.05f, 100}), c = m.u8("b", {1, 4, 4, 3}, {0.1f, 128});
       const int out = m.u8("out", {1, 4, 4, 5}, {0.1f, 128});
       m.b.concatenation({a, c}, out, 3);
       m.b.inputs({a, c});
       m.b.outputs({out});
     }},
    {"AveragePool2x2",
     [](Small& m) {
       const int in = m.u8("in", {1, 8, 8, 3}, kImage), out = m.u8("out", {1, 4, 4, 3}, kImage);
       m.b.averagePool2d(in, out);
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"MaxPool3x3SameStride2",
     [](Small& m) {
       // Same padding with stride 2 gives ceil(9 / 2) = 5 positions, the windows at the border
       // reaching over the edge.
       const int in = m.u8("in", {1, 9, 9, 3}, kImage), out = m.u8("out", {1, 5, 5, 3}, kImage);
       m.b.maxPool2d(in, out, {.padding = mw::Padding::Same, .filterH = 3, .filterW = 3});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"LogisticAndReshape",
     [](Small& m) {
       // The format fixes a uint8 logistic's output at scale 1/256 and zero point 0, so these
       // numbers are not free to change. The input covers -12.8 to 12.7, both flat ends of the
       // curve.
       const int in = m.u8("in", {1, 4, 4, 3}, {0.1f, 128}), out = m.u8("out", {1, 4, 4, 3}, {1.0f / 256, 0});
       const int flat = m.u8("flat", {1, 48}, {1.0f / 256, 0});
       m.b.op(mw::Builtin::Logistic, {in}, {out});
       m.b.reshape(out, flat, {1, 48}, true);
       m.b.inputs({in});
       // The reshape's source is an output too, so a difference can be traced to the logistic or
       // to the reshape.
       m.b.outputs({out, flat});
     }},
    {"StandaloneReluAndRelu6",
     [](Small& m) {
       const int in = m.u8("in", {1, 6, 6, 2}, {0.05f, 128});
       // Input and outputs have different scales, so the operators must rescale as well as clamp.
       // The input reaches 6.35, just enough for relu6 to cut.
       const int relu = m.u8("relu", {1, 6, 6, 2}, {0.03f, 0}), relu6 = m.u8("relu6", {1, 6, 6, 2}, kRelu6);
       m.b.op(mw::Builtin::Relu, {in}, {relu});
       m.b.op(mw::Builtin::Relu6, {in}, {relu6});
       m.b.inputs({in});
       m.b.outputs({relu, relu6});
     }},
    {"DequantizeAndQuantize",
     [](Small& m) {
       const int in = m.u8("in", {1, 4, 4, 3}, {0.05f, 100}), real = m.f32("real", {1, 4, 4, 3});
       // The way back has a narrower range, -2.56 to 2.54, than the input's -5 to 7.75, so
       // saturation is tested too: byte 200 is 5.0, which would need 378 and becomes 255.
       const int back = m.u8("back", {1, 4, 4, 3}, {0.02f, 128});
       m.b.op(mw::Builtin::Dequantize, {in}, {real});
       m.b.op(mw::Builtin::Quantize, {real}, {back});
       m.b.inputs({in});
       m.b.outputs({real, back});
     }},
    {"MulOfDifferentScalesRelu",
     [](Small& m) {
       const int a = m.u8("a", {1, 5, 5, 4}, {0.05f, 100}), c = m.u8("b", {1, 5, 5, 4}, {0.02f, 140});
       // Relu has to clamp at byte 30, this output's zero point.
       const int out = m.u8("out", {1, 5, 5, 4}, {0.08f, 30});
       m.b.mul(a, c, out, mw::Activation::Relu);
       m.b.inputs({a, c});
       m.b.outputs({out});
     }},
    {"MulBroadcastPerChannel",
     [](Small& m) {
       // The second input has a single dimension, which broadcasts along the last axis: one factor
       // per channel.
       const int a = m.u8("a", {1, 4, 4, 3}, {0.05f, 100}), c = m.u8("b", {3}, {0.01f, 0});
       const int out = m.u8("out", {1, 4, 4, 3}, {0.03f, 128});
       m.b.mul(a, c, out);
       m.b.inputs({a, c});
       m.b.outputs({out});
     }},
    {"SubRelu6",
     [](Small& m) {
       const int a = m.u8("a", {1, 5, 5, 4}, {0.05f, 100}), c = m.u8("b", {1, 5, 5, 4}, {0.02f, 140});
       // The difference can run from -7.3 to 10.55, so both ends of relu6 come into play.
       const int out = m.u8("out", {1, 5, 5, 4}, kRelu6);
       m.b.sub(a, c, out, mw::Activation::Relu6);
       m.b.inputs({a, c});
       m.b.outputs({out});
     }},
    {"HardSwish",
     [](Small& m) {
       // Hard-swish dips to -0.375 at x = -1.5; zero point 14 at scale 0.027 reaches down to
       // -0.378, just enough to hold it.
       const int in = m.u8("in", {1, 6, 6, 3}, {0.05f, 128}), out = m.u8("out", {1, 6, 6, 3}, {0.027f, 14});
       m.b.op(mw::Builtin::HardSwish, {in}, {out});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    // Arm NN 20.08 pads quantised tensors with byte 0, the format with the zero point: they agree
    // where the two are the same.
    {"PadHeightAndWidth",
     [](Small& m) {
       const int in = m.u8("in", {1, 4, 4, 3}, {0.05f, 0}), out = m.u8("out", {1, 7, 7, 3}, {0.05f, 0});
       // Pairs of before and after for each dimension: height 1 + 4 + 2 = 7, width 2 + 4 + 1 = 7.
       // The uneven pairs would expose a swap of the sides.
       m.b.pad(in, out, {0, 0, 1, 2, 2, 1, 0, 0});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"MeanOverHeightAndWidthKeepingThem",
     [](Small& m) {
       const int in = m.u8("in", {1, 5, 6, 4}, {0.05f, 100}), out = m.u8("out", {1, 1, 1, 4}, {0.01f, 128});
       // Axes 1 and 2 are averaged over 5 × 6 = 30 values per channel and stay as dimensions of
       // size 1.
       m.b.mean(in, out, {1, 2}, true);
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    // Arm NN 20.08 cannot take a negative axis.
    {"MeanOverChannelsDroppingThem",
     [](Small& m) {
       const int in = m.u8("in", {1, 3, 4, 6}, {0.05f, 100}), out = m.u8("out", {1, 3, 4}, {0.02f, 128});
       // The last argument drops the averaged axis, so the output has three dimensions instead of
       // four.
       m.b.mean(in, out, {3}, false);
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    // Arm NN 20.08 samples resizes with centred pixels differently from the format's rule (the
    // runtime's own operator tests check those against the rule itself), and rounds the nearest
    // neighbour of aligned corners down: only the cases it reads as the format does are here.
    {"ResizeBilinearAlignedCorners",
     [](Small& m) {
       const int in = m.u8("in", {1, 4, 5, 3}, kImage), out = m.u8("out", {1, 7, 9, 3}, kImage);
       // With aligned corners the step is (4 - 1) / (7 - 1) = 0.5 in height and (5 - 1) / (9 - 1)
       // = 0.5 in width: each sample falls on a pixel or midway between pixels.
       m.b.resizeBilinear(in, out, 7, 9, {.alignCorners = true});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"ResizeBilinearLegacy",
     [](Small& m) {
       const int in = m.u8("in", {1, 4, 5, 3}, kImage), out = m.u8("out", {1, 6, 8, 3}, kImage);
       // With no option set, the step is plain input size over output size: 4 / 6 and 5 / 8, so
       // output row 1 samples source row 0.667.
       m.b.resizeBilinear(in, out, 6, 8);
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"ResizeNearestNeighbor",
     [](Small& m) {
       const int in = m.u8("in", {1, 4, 5, 3}, kImage), out = m.u8("out", {1, 8, 10, 3}, kImage);
       m.b.resizeNearestNeighbor(in, out, 8, 10);
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"StridedSliceWithStepsAndMasks",
     [](Small& m) {
       const int in = m.u8("in", {1, 6, 7, 4}, kImage), out = m.u8("out", {1, 2, 7, 3}, kImage);
       // The masks are bit sets over dimensions: 4 is bit 2, the width, whose begin 5 and end 0
       // are ignored and all 7 columns taken. Height takes rows 1 and 3, channels 1 to 3.
       m.b.stridedSlice(in, out, {0, 1, 5, 1}, {1, 5, 0, 4}, {1, 2, 1, 1}, {.begin = 4, .end = 4});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"StridedSliceBackwardsDroppingADimension",
     [](Small& m) {
       const int in = m.u8("in", {1, 6, 7, 4}, kImage), out = m.u8("out", {1, 3, 4}, kImage);
       // Height starts at the last row (-1 means 5) and steps back by 2 through rows 5, 3 and 1,
       // stopping before 0. The shrink bit 4 picks column 2 and removes the width from the shape.
       m.b.stridedSlice(in, out, {0, -1, 2, 0}, {1, 0, 3, 4}, {1, -2, 1, 1}, {.shrink = 4});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    // int8: per-channel filters, as the converter's full-integer models have them.
    {"Int8ConvolutionPerChannelRelu6",
     [](Small& m) {
       // Zero point -128 puts real 0 at the lowest int8 value and 6 at 127, the signed counterpart
       // of kRelu6.
       const mw::Quant in8{1.0f / 128, 0}, out8{6.0f / 255, -128};
       const int in = m.s8("in", {1, 9, 9, 3}, in8), out = m.s8("out", {1, 5, 5, 6}, out8);
       std::vector<float> scales;
       // Created in its own statement because it fills scales, which the bias below reads; inside
       // one argument list the order of the two would be unspecified.
       const int w = m.weightsS8PerChannel("w", {6, 3, 3, 3}, 0, &scales);
       m.b.conv2d(in, w, m.biasI32PerChannel("b", in8.scale, scales), out,
                  {.strideH = 2, .strideW = 2, .activation = mw::Activation::Relu6});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"Int8DepthwisePerChannel",
     [](Small& m) {
       const mw::Quant in8{0.05f, -10}, out8{0.03f, 5};
       const int in = m.s8("in", {1, 8, 8, 4}, in8), out = m.s8("out", {1, 8, 8, 4}, out8);
       std::vector<float> scales;
       // The output channels are the last dimension of a depthwise filter, hence axis 3 where the
       // convolution has 0.
       const int w = m.weightsS8PerChannel("w", {1, 3, 3, 4}, 3, &scales);
       m.b.depthwiseConv2d(in, w, m.biasI32PerChannel("b", in8.scale, scales), out);
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"Int8ConvolutionAndDepthwisePerTensor",
     [](Small& m) {
       const mw::Quant in8{0.05f, -10}, mid8{0.04f, -128}, out8{0.03f, 5};
       const int in = m.s8("in", {1, 8, 8, 3}, in8), mid = m.s8("mid", {1, 8, 8, 4}, mid8);
       m.b.conv2d(in, m.weightsS8("w", {4, 3, 3, 3}, 0.003f), m.biasI32("b", 4, in8.scale * 0.003f), mid,
                  {.activation = mw::Activation::Relu});
       const int out = m.s8("out", {1, 4, 4, 4}, out8);
       // This bias uses the scale of mid, the depthwise layer's input, not that of the model's
       // input.
       m.b.depthwiseConv2d(mid, m.weightsS8("dw", {1, 3, 3, 4}, 0.01f), m.biasI32("db", 4, mid8.scale * 0.01f), out,
                           {.strideH = 2, .strideW = 2});
       m.b.inputs({in});
       // mid is an output as well, so an error in the first layer is seen there and not only
       // through the second.
       m.b.outputs({mid, out});
     }},
    {"Int8AddMulAndPools",
     [](Small& m) {
       const int a = m.s8("a", {1, 6, 6, 3}, {0.05f, -20}), c = m.s8("b", {1, 6, 6, 3}, {0.02f, 12});
       const int sum = m.s8("sum", {1, 6, 6, 3}, {0.06f, -30}), product = m.s8("product", {1, 6, 6, 3}, {0.05f, 0});
       m.b.add(a, c, sum);
       m.b.mul(a, c, product);
       // Both pools keep sum's scale and zero point, so no rescaling is mixed into their results.
       const int avg = m.s8("avg", {1, 3, 3, 3}, {0.06f, -30}), max = m.s8("max", {1, 3, 3, 3}, {0.06f, -30});
       m.b.averagePool2d(sum, avg);
       m.b.maxPool2d(sum, max);
       m.b.inputs({a, c});
       m.b.outputs({sum, product, avg, max});
     }},
    {"Int8LogisticConcatenationAndQuantize",
     [](Small& m) {
       const int in = m.s8("in", {1, 4, 4, 3}, {0.1f, 0}), sig = m.s8("sigmoid", {1, 4, 4, 3}, {1.0f / 256, -128});
       m.b.op(mw::Builtin::Logistic, {in}, {sig});
       // On this 0.1 grid the sigmoid's values fill only 0 to 10, about 26 of its own steps to one
       // here, so the concatenation has to rescale that half while the first half is copied.
       const int both = m.s8("both", {1, 4, 4, 6}, {0.1f, 0});
       m.b.concatenation({in, sig}, both, 3);
       // The same scale with the zero point moved by 128: int8 -128 becomes byte 0, and no value
       // needs rounding.
       const int bytes = m.u8("bytes", {1, 4, 4, 6}, {0.1f, 128}), real = m.f32("real", {1, 4, 4, 3});
       m.b.op(mw::Builtin::Quantize, {both}, {bytes});
       m.b.op(mw::Builtin::Dequantize, {in}, {real});
       m.b.inputs({in});
       m.b.outputs({sig, both, bytes, real});
     }},
    // Floats, every result an output: conv (relu), depthwise (relu6), add, both pools,
    // concatenation, reshape, logistic.
    {"FloatChain",
     [](Small& m) {
       const int in = m.f32("in", {1, 8, 8, 3}), conv = m.f32("conv", {1, 8, 8, 4});
       m.b.conv2d(in, m.constF32("cw", {4, 3, 3, 3}), m.constF32("cb", {4}), conv,
                  {.activation = mw::Activation::Relu});
       const int dw = m.f32("depthwise", {1, 8, 8, 4});
       m.b.depthwiseConv2d(conv, m.constF32("dw", {1, 3, 3, 4}), m.constF32("db", {4}), dw,
                           {.activation = mw::Activation::Relu6});
       const int sum = m.f32("sum", {1, 8, 8, 4});
       m.b.add(conv, dw, sum);
       const int avg = m.f32("avg", {1, 4, 4, 4}), max = m.f32("max", {1, 4, 4, 4});
       m.b.averagePool2d(sum, avg);
       m.b.maxPool2d(sum, max);
       // 4 × 4 × 8 = 128 values, flattened for the logistic.
       const int both = m.f32("both", {1, 4, 4, 8}), flat = m.f32("flat", {1, 128}), sig = m.f32("sigmoid", {1, 128});
       m.b.concatenation({avg, max}, both, 3);
       m.b.reshape(both, flat, {1, 128});
       m.b.op(mw::Builtin::Logistic, {flat}, {sig});
       m.b.inputs({in});
       m.b.outputs({conv, dw, sum, avg, max, both, flat, sig});
     }},
    // Floats through the operators of the newer detectors.
    {"FloatNewerOperators",
     [](Small& m) {
       const int in = m.f32("in", {1, 6, 6, 4}), scale = m.constF32("scale", {4});
       const int product = m.f32("product", {1, 6, 6, 4}), difference = m.f32("difference", {1, 6, 6, 4});
       m.b.mul(in, scale, product);
       // product - in is in × (scale - 1), and scale lies within ±0.5, so relu lets through the
       // places where in is negative and zeroes the rest.
       m.b.sub(product, in, difference, mw::Activation::Relu);
       const int swish = m.f32("swish", {1, 6, 6, 4}), padded = m.f32("padded", {1, 8, 7, 4});
       m.b.op(mw::Builtin::HardSwish, {difference}, {swish});
       m.b.pad(swish, padded, {0, 0, 1, 1, 0, 1, 0, 0});
       const int mean = m.f32("mean", {1, 1, 1, 4}), up = m.f32("up", {1, 12, 12, 4}),
                 near = m.f32("near", {1, 3, 9, 4});
       m.b.mean(padded, mean, {1, 2}, true);
       m.b.resizeBilinear(in, up, 12, 12, {.alignCorners = true});
       // Shrinks the height from 6 to 3 and enlarges the width from 6 to 9 in one go, so mixing up
       // the axes would show.
       m.b.resizeNearestNeighbor(in, near, 3, 9);
       const int slice = m.f32("slice", {1, 3, 2, 4});
       // Rows 2, 5 and 8 and columns 1 and 3 are taken; the ends, 11 and 5, are exclusive.
       m.b.stridedSlice(up, slice, {0, 2, 1, 0}, {1, 11, 5, 4}, {1, 3, 2, 1});
       m.b.inputs({in});
       m.b.outputs({product, difference, swish, padded, mean, up, near, slice});
     }},
};

// Float inputs get values from -2 to 2; other types get one random byte per element, which suits
// uint8 and int8 only. A model with an int32 input would need four bytes per element here.
Bytes randomInput(const Tensor& t, std::uint32_t seed) {
  std::mt19937 random(seed);
  if (t.type != ElementType::Float32) {
    Bytes bytes(t.elementCount());
    for (std::uint8_t& v : bytes) v = static_cast<std::uint8_t>(random());
    return bytes;
  }
  std::uniform_real_distribution<float> d(-2.0f, 2.0f);
  Bytes bytes(t.elementCount() * sizeof(float));
  for (std::size_t i = 0; i < t.elementCount(); ++i) {
    const float v = d(random);
    std::memcpy(bytes.data() + i * sizeof v, &v, sizeof v);
  }
  return bytes;
}

void PrintTo(const SmallCase& c, std::ostream* os) { *os << c.name; }

// Empty: it exists to carry the parameter type and the test's name.
class SmallModelAgreement : public ::testing::TestWithParam<SmallCase> {};

// Exactly or within one step: the same arithmetic, rounded at most once differently.
TEST_P(SmallModelAgreement, OutputsAgreeWithReferenceWithinOneStep) {
  Small m;
  GetParam().build(m);
  const Bytes file = m.b.finish();
  const reference::ArmnnModel ref(file);
  reference::CApiModel project(file, 2);
  // Stops here on a mismatch, since the buffers below are built from the reference's inputs and
  // handed to both by position.
  ASSERT_EQ(project.inputs().size(), ref.inputs().size());
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("input seed " + std::to_string(seed));
    std::vector<Bytes> inputs;
    // Each input gets its own seed, 31 and 32 in the first round, 62 and 63 in the second, so the
    // two operands of an addition never carry the same bytes.
    for (const Tensor& t : ref.inputs())
      inputs.push_back(randomInput(t, seed * 31 + static_cast<std::uint32_t>(inputs.size())));
    // The project's model is reused across the rounds, so state left over from an earlier run
    // would show as a difference.
    const Outputs want = ref.run(inputs), got = project.run(inputs);
    // Equal sizes here and the lookup of each name below together prove that both have the same
    // set of outputs.
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [name, tensor] : want) {
      ASSERT_TRUE(got.count(name)) << "the project's runtime has no output " << name;
      // Two runtimes that saturate everything to one value would agree without proving anything.
      EXPECT_TRUE(varies(tensor)) << name << " is constant: the case tests nothing";
      // The seed is part of the key because a property recorded again under the same key replaces
      // the earlier one.
      RecordProperty(name + "_difference_" + std::to_string(seed), text(expectAgree(tensor, got.at(name), 1)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Operators, SmallModelAgreement, ::testing::ValuesIn(kSmallCases),
                         [](const ::testing::TestParamInfo<SmallCase>& info) { return std::string(info.param.name); });

// The benchmark's rate rests on this count: output elements times the weights behind each.
TEST(ReferenceModel, CountsMultiplyAccumulatesOfConvolutionsOnly) {
  Small m;
  const int in = m.u8("in", {1, 9, 9, 3}, kImage), conv = m.u8("conv", {1, 9, 9, 4}, kRelu6);
  m.b.conv2d(in, m.weightsU8("w", {4, 3, 3, 3}, kWeights), m.biasI32("b", 4, kImage.scale * kWeights.scale), conv);
  // The valid 3 × 3 window at stride 2 fits 4 times into 9, and 4 channels times the multiplier 2
  // make 8.
  const int dw = m.u8("dw", {1, 4, 4, 8}, kRelu6);
  m.b.depthwiseConv2d(conv, m.weightsU8("dww", {1, 3, 3, 8}, kWeights),
                      m.biasI32("dwb", 8, kRelu6.scale * kWeights.scale), dw,
                      {.padding = mw::Padding::Valid, .strideH = 2, .strideW = 2, .depthMultiplier = 2});
  const int sum = m.u8("sum", {1, 4, 4, 8}, kRelu6);
  // The addition is there to show that layers other than convolutions add nothing to the count.
  m.b.add(dw, dw, sum);
  m.b.inputs({in});
  m.b.outputs({sum});
  const reference::ArmnnModel ref(m.b.finish());
  // 324 output elements × 27 weights = 8748 for the convolution, and 128 × 9 = 1152 for the
  // depthwise layer, whose outputs each see a single input channel: 9900 in all. Biases are not
  // counted.
  EXPECT_EQ(ref.multiplyAccumulates(), 9u * 9 * 4 * (3 * 3 * 3) + 4u * 4 * 8 * (3 * 3));
}

}  // namespace
}  // namespace agreement
