// Files that are not models, and models the runtime cannot run: no model or no interpreter, with
// a message that says why.
#include <modelwriter/Calibration.h>
#include <modelwriter/ModelWriter.h>

#include <functional>
#include <random>

#include "RuntimeTestSupport.h"

namespace runtime_test {
namespace {

namespace mw = wreckroom::modelwriter;
using mw::TensorType;

// The one valid file that the damaged cases start from. It is handed out as const and they change
// copies of it, so the order of the tests does not matter.
const Bytes& detector() {
  static const Bytes file = mw::demoModel("small-ssd-uint8");
  return file;
}

// The detector's first bytes: `keep` of them, or all but -`keep` when negative.
Bytes truncated(std::ptrdiff_t keep) {
  Bytes b = detector();
  // With 8 the first 8 bytes stay, with -16 all but the last 16. A negative count must not exceed
  // the file's size, or the subtraction wraps round; a positive one beyond the size would pad with
  // zeros instead of cutting.
  b.resize(keep >= 0 ? static_cast<std::size_t>(keep) : b.size() - static_cast<std::size_t>(-keep));
  return b;
}

// The standard fixes the sequence of mt19937 for a given seed, so a case gets the same bytes on
// every platform and a failure can be repeated. Each byte is the low end of one 32-bit draw.
Bytes randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  Bytes b(n);
  for (std::uint8_t& v : b) v = static_cast<std::uint8_t>(random());
  return b;
}

// A model of one operator from a float input to a float output of the same shape.
Bytes oneOperator(const std::function<void(mw::ModelBuilder&, int in, int out)>& add,
                  TensorType type = TensorType::Float32) {
  // The order of the calls sets the tensor numbers: "in" is 0, "out" is 1, and whatever `add`
  // creates starts at 2. The case that expects "tensor 2 'orphan'" depends on this. Neither tensor
  // gets quantisation parameters, whatever the type, which the case of the missing scale uses.
  mw::ModelBuilder b;
  const int in = b.tensor("in", type, {1, 4, 4, 2});
  const int out = b.tensor("out", type, {1, 4, 4, 2});
  add(b, in, out);
  b.inputs({in});
  b.outputs({out});
  return b.finish();
}

// One row of either table. The bytes come from a function, so a model is built when its test runs
// and not while the tests are being registered. The name becomes the end of the test's name, so it
// must be unique within its table and hold only letters, digits and underscores.
struct ModelCase {
  const char* name;
  std::function<Bytes()> bytes;
  const char* message;  // part of what stderr must say
};

// For bytes that must be refused when the model is created, before there is an interpreter to ask
// for. A parameterised suite needs a fixture class of its own, even an empty one.
class NotAModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(NotAModel, GivesNoModelAndSaysWhy) {
  // Held in a local so that the buffer outlives the model, which may point into the caller's
  // bytes.
  const Bytes bytes = GetParam().bytes();
  ::testing::internal::CaptureStderr();
  // Only this call runs under the capture, so the log holds its messages alone.
  TfLiteModel* model = TfLiteModelCreate(bytes.data(), bytes.size());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(model, nullptr);
  // Deleting null does nothing; if a model did come back, this frees it after the failed
  // expectation.
  TfLiteModelDelete(model);
  EXPECT_NE(log.find(GetParam().message), std::string::npos) << log;
}

// An empty buffer has a message of its own; the damaged ones are left to the FlatBuffers verifier.
// Eight bytes hold just the root offset and the identifier. The last case is a well-formed buffer
// whose operator names tensor 99 where only 0 and 1 exist, so tensor numbers have to be checked at
// loading too.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotAModel,
    ::testing::Values(
        ModelCase{"Empty", [] { return Bytes(); }, "the model is empty"},
        ModelCase{"OnlyTheHeader", [] { return truncated(8); }, "FlatBuffers verifier"},
        ModelCase{"TruncatedEarly", [] { return truncated(1000); }, "FlatBuffers verifier"},
        ModelCase{"TruncatedHalfway", [] { return truncated(static_cast<std::ptrdiff_t>(detector().size() / 2)); },
                  "FlatBuffers verifier"},
        ModelCase{"TruncatedNearTheEnd", [] { return truncated(-16); }, "FlatBuffers verifier"},
        ModelCase{"RandomBytes", [] { return randomBytes(4096, 1); }, "FlatBuffers verifier"},
        ModelCase{"RandomBytesWithTheIdentifier",
                  [] {
                    Bytes b = randomBytes(4096, 2);
                    // The identifier sits in bytes 4 to 7, after the root offset. With the right
                    // one in place, the random contents themselves have to be found out.
                    std::copy_n("TFL3", 4, b.begin() + 4);
                    return b;
                  },
                  "FlatBuffers verifier"},
        ModelCase{"WrongIdentifier",
                  [] {
                    Bytes b = detector();
                    // Everything else in the file stays valid, so the identifier alone must cause
                    // the refusal.
                    std::copy_n("XXXX", 4, b.begin() + 4);
                    return b;
                  },
                  "FlatBuffers verifier"},
        ModelCase{"RootOffsetPastTheEnd",
                  [] {
                    Bytes b = detector();
                    // The root offset is the little-endian number in bytes 0 to 3. Setting byte 2
                    // to 0x7f makes it at least 127 * 65536 = 8323072, beyond the end of any
                    // smaller file.
                    b[2] = 0x7f;
                    return b;
                  },
                  "FlatBuffers verifier"},
        ModelCase{"OperatorReadsAMissingTensor",
                  [] { return oneOperator([](mw::ModelBuilder& b, int, int out) { b.op(mw::Builtin::Relu, {99}, {out}); }); },
                  "refers to tensor 99"}),
    [](const auto& info) { return std::string(info.param.name); });

// For files that load as models but hold something the runtime cannot execute, so the refusal must
// come one stage later than in NotAModel.
class CannotRun : public ::testing::TestWithParam<ModelCase> {};

TEST_P(CannotRun, GivesNoInterpreterAndSaysWhy) {
  Loaded loaded(GetParam().bytes());
  // Without a model there would be no interpreter either, and the case would pass its next check
  // for the wrong reason.
  ASSERT_NE(loaded.model(), nullptr);
  EXPECT_EQ(loaded.interpreter(), nullptr);
  EXPECT_NE(loaded.messages().find(GetParam().message), std::string::npos) << loaded.messages();
}

Bytes convWith(const std::function<void(mw::ModelBuilder&, int in, int out, int filter, int bias)>& add) {
  return oneOperator([&](mw::ModelBuilder& b, int in, int out) {
    // Two filters of 3 x 3 over two input channels make 36 weights, with one bias value for each
    // filter. These fit the tensors of oneOperator, so a case fails only for the option it sets.
    const std::vector<float> weights(2 * 3 * 3 * 2, 0.5f), bias(2, 0.0f);
    // C++ does not fix which of the two constants is made first, so their tensor numbers may
    // differ between compilers. Messages expected from these cases should not mention such a
    // number.
    add(b, in, out, b.constant("filter", {2, 3, 3, 2}, weights), b.constant("bias", {2}, bias));
  });
}

// Each case spoils one thing and keeps the rest acceptable, because the runtime must stop at the
// expected message and not at an earlier check.
INSTANTIATE_TEST_SUITE_P(
    Cases, CannotRun,
    ::testing::Values(
        ModelCase{"UnsupportedBuiltinOperator",
                  [] { return oneOperator([](mw::ModelBuilder& b, int in, int out) { b.op(mw::Builtin::Tanh, {in}, {out}); }); },
                  "operator TANH is not supported"},
        ModelCase{"UnsupportedCustomOperator",
                  [] { return oneOperator([](mw::ModelBuilder& b, int in, int out) { b.custom("MyOwnOperator", {in}, {out}); }); },
                  "operator MyOwnOperator is not supported"},
        ModelCase{"Int16Tensors",
                  [] {
                    // The same operator is used by other cases here with other types; the tensor
                    // type is what has to be refused.
                    return oneOperator([](mw::ModelBuilder& b, int in, int out) { b.op(mw::Builtin::Relu, {in}, {out}); },
                                       TensorType::Int16);
                  },
                  "has type INT16, which is not supported"},
        ModelCase{"PerChannelActivations",
                  [] {
                    mw::ModelBuilder b;
                    const int in = b.tensor("in", TensorType::Int8, {1, 2, 2, 2}, mw::Quant{0.1f, 0});
                    const std::vector<std::uint8_t> bytes(8);
                    // Two scales along dimension 3, which has size 2, are well formed. It is
                    // therefore ADD that must turn them down, not the check of scales against
                    // shape.
                    const int other = b.constant("other", TensorType::Int8, {1, 2, 2, 2}, bytes,
                                                 mw::ChannelQuant{{0.1f, 0.2f}, {0, 0}, 3});
                    const int out = b.tensor("out", TensorType::Int8, {1, 2, 2, 2}, mw::Quant{0.1f, 0});
                    b.add(in, other, out);
                    b.inputs({in});
                    b.outputs({out});
                    return b.finish();
                  },
                  "ADD: tensor 'other' is quantised per channel, which ADD does not take"},
        ModelCase{"PerChannelScalesThatDoNotFitTheShape",
                  [] {
                    mw::ModelBuilder b;
                    const int in = b.tensor("in", TensorType::Int8, {1, 2, 2, 2}, mw::Quant{0.1f, 0});
                    const std::vector<std::uint8_t> bytes(2 * 3 * 3 * 2);
                    // Three scales along dimension 0, which has only two entries: each entry needs
                    // exactly one.
                    const int filter = b.constant("filter", TensorType::Int8, {2, 3, 3, 2}, bytes,
                                                  mw::ChannelQuant{{0.1f, 0.2f, 0.3f}, {0, 0, 0}, 0});
                    const int out = b.tensor("out", TensorType::Int8, {1, 2, 2, 2}, mw::Quant{0.1f, 0});
                    // The -1 stands in the place of the bias tensor: this convolution has none.
                    b.conv2d(in, filter, -1, out);
                    b.inputs({in});
                    b.outputs({out});
                    return b.finish();
                  },
                  "'filter' of shape [2,3,3,2] has 3 scales along dimension 0"},
        ModelCase{"Int8FilterWithAZeroPoint",
                  [] {
                    mw::ModelBuilder b;
                    const int in = b.tensor("in", TensorType::Int8, {1, 4, 4, 2}, mw::Quant{0.1f, 0});
                    const std::vector<std::uint8_t> bytes(2 * 3 * 3 * 2);
                    // One scale for the whole filter is fine; the zero point of 3 is the fault the
                    // message must name.
                    const int filter = b.constant("filter", TensorType::Int8, {2, 3, 3, 2}, bytes, mw::Quant{0.1f, 3});
                    const int out = b.tensor("out", TensorType::Int8, {1, 4, 4, 2}, mw::Quant{0.1f, 0});
                    b.conv2d(in, filter, -1, out);
                    b.inputs({in});
                    b.outputs({out});
                    return b.finish();
                  },
                  "CONV_2D: an int8 filter must have zero point 0"},
        ModelCase{"AnUnusedFloat16Tensor",
                  [] {
                    return oneOperator([](mw::ModelBuilder& b, int in, int out) {
                      // No operator touches this tensor, yet the model must be refused: types are
                      // checked for the whole file, not just for what the operators use.
                      b.tensor("spare", TensorType::Float16, {3});
                      b.op(mw::Builtin::Relu, {in}, {out});
                    });
                  },
                  "'spare' has type FLOAT16"},
        ModelCase{"OperatorOnTheWrongTypes",
                  [] {
                    mw::ModelBuilder b;
                    const int in = b.tensor("in", TensorType::Float32, {4});
                    // Both types are accepted elsewhere, and the scale is given so that missing
                    // parameters cannot be the reason. Only the pairing of float in and uint8 out
                    // is left to refuse.
                    const int out = b.tensor("out", TensorType::UInt8, {4}, mw::Quant{0.1f, 0});
                    b.op(mw::Builtin::Relu, {in}, {out});
                    b.inputs({in});
                    b.outputs({out});
                    return b.finish();
                  },
                  "RELU: does not run input FLOAT32, output UINT8"},
        ModelCase{"QuantisedTensorWithoutScale",
                  [] {
                    // oneOperator gives its tensors no scale, which float can do without but uint8
                    // cannot.
                    return oneOperator([](mw::ModelBuilder& b, int in, int out) { b.op(mw::Builtin::Relu, {in}, {out}); },
                                       TensorType::UInt8);
                  },
                  "has no quantisation parameters"},
        ModelCase{"ChannelsDoNotMatchTheFilter",
                  [] {
                    mw::ModelBuilder b;
                    // Three input channels against a filter of two leave a remainder of 1. The
                    // message speaks of multiples because a grouped convolution is allowed more
                    // input channels than its filter has: 4 against 2 would be two groups.
                    const int in = b.tensor("in", TensorType::Float32, {1, 4, 4, 3});
                    const std::vector<float> weights(2 * 3 * 3 * 2, 0.5f);
                    const int out = b.tensor("out", TensorType::Float32, {1, 4, 4, 2});
                    b.conv2d(in, b.constant("filter", {2, 3, 3, 2}, weights), -1, out);
                    b.inputs({in});
                    b.outputs({out});
                    return b.finish();
                  },
                  "CONV_2D: the input's channels are not a multiple of the filter's"},
        ModelCase{"FilterNotInTheFile",
                  [] {
                    return oneOperator([](mw::ModelBuilder& b, int in, int out) {
                      // Declared with tensor() and not constant(), so it has a shape but no data
                      // in the file.
                      const int filter = b.tensor("filter", TensorType::Float32, {2, 3, 3, 2});
                      b.conv2d(in, filter, -1, out);
                    });
                  },
                  "CONV_2D: needs its filter and bias in the file"},
        ModelCase{"UnsupportedFusedActivation",
                  [] {
                    return convWith([](mw::ModelBuilder& b, int in, int out, int filter, int bias) {
                      // Filter, bias and shapes are in order; only the activation built into the
                      // convolution is one the runtime lacks.
                      b.conv2d(in, filter, bias, out, {.activation = mw::Activation::Tanh});
                    });
                  },
                  "fused activation TANH is not supported"},
        ModelCase{"ZeroStride",
                  [] {
                    return convWith([](mw::ModelBuilder& b, int in, int out, int filter, int bias) {
                      // Output sizes are worked out by dividing by the stride, so a zero has to be
                      // caught before that.
                      b.conv2d(in, filter, bias, out, {.strideH = 0});
                    });
                  },
                  "strides must be positive"},
        ModelCase{"ReadsATensorNothingWrites",
                  [] {
                    return oneOperator([](mw::ModelBuilder& b, int, int out) {
                      // The orphan is neither a model input, nor a constant, nor the output of an
                      // operator, so its contents would be undefined when RELU reads it. It is the
                      // third tensor made, hence number 2 in the message.
                      b.op(mw::Builtin::Relu, {b.tensor("orphan", TensorType::Float32, {1, 4, 4, 2})}, {out});
                    });
                  },
                  "reads tensor 2 'orphan' before anything writes it"},
        ModelCase{"PostProcessingWithoutOptions",
                  [] {
                    mw::ModelBuilder b;
                    const int boxes = b.tensor("boxes", TensorType::Float32, {1, 2, 4});
                    const int scores = b.tensor("scores", TensorType::Float32, {1, 2, 2});
                    // Two anchors of four values, matching the two boxes and two rows of scores,
                    // so that the shapes give no cause for refusal.
                    const std::vector<float> anchorValues(8, 0.5f);
                    const int anchors = b.constant("anchors", {2, 4}, anchorValues);
                    std::vector<int> outs;
                    for (int i = 0; i < 4; ++i) outs.push_back(b.tensor("out" + std::to_string(i), TensorType::Float32, {}));
                    // The call passes no options after the outputs, and that is the whole point of
                    // the case: the operator cannot run on its inputs alone.
                    b.custom(mw::kDetectionPostProcess, {boxes, scores, anchors}, outs);
                    b.inputs({boxes, scores});
                    b.outputs(outs);
                    return b.finish();
                  },
                  "TFLite_Detection_PostProcess: has no options"}),
    [](const auto& info) { return std::string(info.param.name); });

// TfLiteGpuDelegateV2Create gives null in this runtime, so a caller that adds its result unchecked
// ends up here. The null must cost a message on stderr and nothing more.
TEST(Delegates, ANullDelegateIsLeftOutAndTheModelRunsOnTheCpu) {
  TfLiteInterpreterOptions* options = TfLiteInterpreterOptionsCreate();
  ::testing::internal::CaptureStderr();
  TfLiteInterpreterOptionsAddDelegate(options, nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("null delegate"), std::string::npos);
  const Bytes& bytes = detector();
  TfLiteModel* model = TfLiteModelCreate(bytes.data(), bytes.size());
  // The options that were offered the null delegate must still be usable for a normal interpreter.
  TfLiteInterpreter* interpreter = TfLiteInterpreterCreate(model, options);
  EXPECT_NE(interpreter, nullptr);
  // The interpreter goes first, since it works on the model, and the model goes before the options
  // it was combined with.
  TfLiteInterpreterDelete(interpreter);
  TfLiteModelDelete(model);
  TfLiteInterpreterOptionsDelete(options);
}

}  // namespace
}  // namespace runtime_test
