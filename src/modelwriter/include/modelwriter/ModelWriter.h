// Writes model files from a description in code, and rewrites existing ones.
//
// A model is one subgraph of tensors and operators, run in the order they are added:
//
//   ModelBuilder b;
//   const int in = b.tensor("image", TensorType::UInt8, {1, 8, 8, 3}, Quant{1 / 128.f, 128});
//   const int w = b.constant("weights", TensorType::UInt8, {4, 3, 3, 3}, bytes, Quant{0.02f, 120});
//   const int bias = b.constant("bias", {4}, std::vector<std::int32_t>(4), Quant{1 / 128.f * 0.02f, 0});
//   const int out = b.tensor("features", TensorType::UInt8, {1, 8, 8, 4}, Quant{0.05f, 0});
//   b.conv2d(in, w, bias, out, {.activation = Activation::Relu6});
//   b.inputs({in});
//   b.outputs({out});
//   std::vector<std::uint8_t> file = b.finish();
//
// Output shapes are written as given; the runtime works them out again from the inputs. Nothing is
// checked here beyond what is needed to write a well-formed file, so tests can also write models
// that a runtime must refuse (unsupported operators or types, inconsistent shapes).
//
// Rewriting: `withOutputs` makes chosen tensors the model's outputs and drops every operator that
// no output needs; `postProcessInputs` finds the tensors that feed the detection post-processing
// operator, so `withOutputs(file, postProcessInputs(file, 2))` gives the raw box encodings and class
// scores of a detector. Both throw std::runtime_error on a file that is not a valid model.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wreckroom::modelwriter {

// Element types, numbered as in the file format.
enum class TensorType : std::int8_t {
  Float32 = 0,
  Float16 = 1,
  Int32 = 2,
  UInt8 = 3,
  Int64 = 4,
  String = 5,
  Bool = 6,
  Int16 = 7,
  Complex64 = 8,
  Int8 = 9,
  Float64 = 10,
};

// Builtin operator codes of the file format (the ones the writer has options for, and a few more).
enum class Builtin : std::int32_t {
  Add = 0,
  AveragePool2d = 1,
  Concatenation = 2,
  Conv2d = 3,
  DepthwiseConv2d = 4,
  Dequantize = 6,
  FullyConnected = 9,
  Logistic = 14,
  MaxPool2d = 17,
  Mul = 18,
  Relu = 19,
  ReluN1To1 = 20,
  Relu6 = 21,
  Reshape = 22,
  ResizeBilinear = 23,
  Softmax = 25,
  Tanh = 28,
  Custom = 32,
  Pad = 34,
  Mean = 40,
  Sub = 41,
  StridedSlice = 45,
  ResizeNearestNeighbor = 97,
  Quantize = 114,
  HardSwish = 117,
};

enum class Activation : std::int8_t { None = 0, Relu = 1, ReluN1To1 = 2, Relu6 = 3, Tanh = 4 };
enum class Padding : std::int8_t { Same = 0, Valid = 1 };

// Per-tensor affine quantisation: real = scale * (q - zeroPoint).
struct Quant {
  float scale = 1;
  std::int64_t zeroPoint = 0;
};

// Per-channel quantisation: one scale and zero point for each index along `axis`.
struct ChannelQuant {
  std::vector<float> scales;
  std::vector<std::int64_t> zeroPoints;
  int axis = 0;
};

struct ConvOptions {
  Padding padding = Padding::Same;
  int strideH = 1, strideW = 1;
  int dilationH = 1, dilationW = 1;
  Activation activation = Activation::None;
  int depthMultiplier = 1;  // depthwise only
};

struct PoolOptions {
  Padding padding = Padding::Valid;
  int filterH = 2, filterW = 2;
  int strideH = 2, strideW = 2;
  Activation activation = Activation::None;
};

struct ResizeOptions {
  bool alignCorners = false;
  bool halfPixelCenters = false;
};

// The masks of a strided slice: bit i for dimension i.
struct SliceMasks {
  int begin = 0;   // ignore begin[i]: start at the first element (the last with a negative stride)
  int end = 0;     // ignore end[i]: go to the end
  int shrink = 0;  // take element begin[i] only and drop the dimension
};

// The detection post-processing operator's options (written as a FlexBuffers map).
struct DetectionOptions {
  int maxDetections = 10;
  int maxClassesPerDetection = 1;
  int detectionsPerClass = 100;
  bool useRegularNms = false;
  float nmsScoreThreshold = 1e-8f;
  float nmsIouThreshold = 0.6f;
  int numClasses = 1;
  float yScale = 10, xScale = 10, hScale = 5, wScale = 5;
};

// The custom code of the detection post-processing operator.
inline constexpr const char* kDetectionPostProcess = "TFLite_Detection_PostProcess";

// FlexBuffers map bytes of detection options, as the post-processing operator reads them.
std::vector<std::uint8_t> detectionOptionsBytes(const DetectionOptions& options);

class ModelBuilder {
 public:
  ModelBuilder();
  ~ModelBuilder();
  ModelBuilder(const ModelBuilder&) = delete;
  ModelBuilder& operator=(const ModelBuilder&) = delete;

  // A tensor without data (an input or an operator's result); returns its index.
  int tensor(const std::string& name, TensorType type, const std::vector<std::int32_t>& shape,
             std::optional<Quant> quant = std::nullopt);
  // A tensor with data from the file: raw bytes in the element type's little-endian layout.
  int constant(const std::string& name, TensorType type, const std::vector<std::int32_t>& shape,
               std::span<const std::uint8_t> bytes, std::optional<Quant> quant = std::nullopt);
  int constant(const std::string& name, const std::vector<std::int32_t>& shape, std::span<const float> values);
  int constant(const std::string& name, const std::vector<std::int32_t>& shape, std::span<const std::int32_t> values,
               std::optional<Quant> quant = std::nullopt);
  // Quantised per channel.
  int constant(const std::string& name, TensorType type, const std::vector<std::int32_t>& shape,
               std::span<const std::uint8_t> bytes, const ChannelQuant& quant);
  int constant(const std::string& name, const std::vector<std::int32_t>& shape, std::span<const std::int32_t> values,
               const ChannelQuant& quant);

  // Any operator, with no options (or custom options for a custom code); -1 leaves an optional
  // input out.
  void op(Builtin code, const std::vector<int>& inputs, const std::vector<int>& outputs);
  void custom(const std::string& code, const std::vector<int>& inputs, const std::vector<int>& outputs,
              std::vector<std::uint8_t> options = {});

  void conv2d(int input, int filter, int bias, int output, const ConvOptions& options = {});
  void depthwiseConv2d(int input, int filter, int bias, int output, const ConvOptions& options = {});
  void averagePool2d(int input, int output, const PoolOptions& options = {});
  void maxPool2d(int input, int output, const PoolOptions& options = {});
  void add(int a, int b, int output, Activation activation = Activation::None);
  void mul(int a, int b, int output, Activation activation = Activation::None);
  void sub(int a, int b, int output, Activation activation = Activation::None);
  // Paddings [dimensions, 2]: before and after each dimension, in a constant int32 input.
  void pad(int input, int output, const std::vector<std::int32_t>& paddings);
  void mean(int input, int output, const std::vector<std::int32_t>& axes, bool keepDims);
  void resizeBilinear(int input, int output, int height, int width, const ResizeOptions& options = {});
  void resizeNearestNeighbor(int input, int output, int height, int width, const ResizeOptions& options = {});
  void stridedSlice(int input, int output, const std::vector<std::int32_t>& begin, const std::vector<std::int32_t>& end,
                    const std::vector<std::int32_t>& strides, const SliceMasks& masks = {});
  void concatenation(const std::vector<int>& inputs, int output, int axis, Activation activation = Activation::None);
  // The new shape goes into the options; with `shapeTensor`, also into a constant second input.
  void reshape(int input, int output, const std::vector<std::int32_t>& newShape, bool shapeTensor = false);
  // outputs: boxes, classes, scores, count.
  void detectionPostProcess(int boxEncodings, int classScores, int anchors, const std::vector<int>& outputs,
                            const DetectionOptions& options);

  void inputs(const std::vector<int>& tensors);
  void outputs(const std::vector<int>& tensors);
  void description(const std::string& text);

  // The model file.
  std::vector<std::uint8_t> finish() const;

 private:
  std::string tensorName(int index) const;
  void resize(Builtin code, int input, int output, int height, int width, const ResizeOptions& options);

  struct State;
  std::unique_ptr<State> m_state;
};

std::vector<std::uint8_t> withOutputs(std::span<const std::uint8_t> model, const std::vector<int>& outputs);

// The shape of the model's first input as the file gives it.
std::vector<std::int32_t> inputShape(std::span<const std::uint8_t> model);

// The first `count` input tensors of the model's first detection post-processing operator.
std::vector<int> postProcessInputs(std::span<const std::uint8_t> model, std::size_t count);

}  // namespace wreckroom::modelwriter
