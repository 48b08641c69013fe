/*
 * Turns a builtin operator code from the model into a runnable Operator, and supplies the checks
 * that operators make of their tensors before they accept them. makeOperator chooses a factory by
 * code and passes on the OperatorSite, which holds the operator's name, inputs and outputs. The
 * pooling and resize constructors call the site's checks first, so a bad model is refused before
 * any kernel is built. A refusal is a ModelError whose message starts with the operator's name.
 */
#include <cmath>
#include <limits>

#include "Operator.h"
#include "Quantization.h"

namespace wreckroom::tflite {
namespace {

// Builtin operator names by code, as the format spells them.
constexpr const char* kBuiltinNames[] = {
    "ADD", "AVERAGE_POOL_2D", "CONCATENATION", "CONV_2D", "DEPTHWISE_CONV_2D", "DEPTH_TO_SPACE",
    "DEQUANTIZE", "EMBEDDING_LOOKUP", "FLOOR", "FULLY_CONNECTED", "HASHTABLE_LOOKUP",
    "L2_NORMALIZATION", "L2_POOL_2D", "LOCAL_RESPONSE_NORMALIZATION", "LOGISTIC", "LSH_PROJECTION",
    "LSTM", "MAX_POOL_2D", "MUL", "RELU", "RELU_N1_TO_1", "RELU6", "RESHAPE", "RESIZE_BILINEAR",
    "RNN", "SOFTMAX", "SPACE_TO_DEPTH", "SVDF", "TANH", "CONCAT_EMBEDDINGS", "SKIP_GRAM", "CALL",
    "CUSTOM", "EMBEDDING_LOOKUP_SPARSE", "PAD", "UNIDIRECTIONAL_SEQUENCE_RNN", "GATHER",
    "BATCH_TO_SPACE_ND", "SPACE_TO_BATCH_ND", "TRANSPOSE", "MEAN", "SUB", "DIV", "SQUEEZE",
    "UNIDIRECTIONAL_SEQUENCE_LSTM", "STRIDED_SLICE", "BIDIRECTIONAL_SEQUENCE_RNN", "EXP", "TOPK_V2",
    "SPLIT", "LOG_SOFTMAX", "DELEGATE", "BIDIRECTIONAL_SEQUENCE_LSTM", "CAST", "PRELU", "MAXIMUM",
    "ARG_MAX", "MINIMUM", "LESS", "NEG", "PADV2", "GREATER", "GREATER_EQUAL", "LESS_EQUAL",
    "SELECT", "SLICE", "SIN", "TRANSPOSE_CONV", "SPARSE_TO_DENSE", "TILE", "EXPAND_DIMS", "EQUAL",
    "NOT_EQUAL", "LOG", "SUM", "SQRT", "RSQRT", "SHAPE", "POW", "ARG_MIN", "FAKE_QUANT",
    "REDUCE_PROD", "REDUCE_MAX", "PACK", "LOGICAL_OR", "ONE_HOT", "LOGICAL_AND", "LOGICAL_NOT",
    "UNPACK", "REDUCE_MIN", "FLOOR_DIV", "REDUCE_ANY", "SQUARE", "ZEROS_LIKE", "FILL", "FLOOR_MOD",
    "RANGE", "RESIZE_NEAREST_NEIGHBOR", "LEAKY_RELU", "SQUARED_DIFFERENCE", "MIRROR_PAD", "ABS",
    "SPLIT_V", "UNIQUE", "CEIL", "REVERSE_V2", "ADD_N", "GATHER_ND", "COS", "WHERE", "RANK", "ELU",
    "REVERSE_SEQUENCE", "MATRIX_DIAG", "QUANTIZE", "MATRIX_SET_DIAG", "ROUND", "HARD_SWISH", "IF",
    "WHILE", "NON_MAX_SUPPRESSION_V4", "NON_MAX_SUPPRESSION_V5", "SCATTER_ND", "SELECT_V2",
    "DENSIFY", "SEGMENT_SUM", "BATCH_MATMUL", "PLACEHOLDER_FOR_GREATER_OP_CODES", "CUMSUM",
    "CALL_ONCE", "BROADCAST_TO", "RFFT2D", "CONV_3D", "IMAG", "REAL", "COMPLEX_ABS", "HASHTABLE",
    "HASHTABLE_FIND", "HASHTABLE_IMPORT", "HASHTABLE_SIZE", "REDUCE_ALL", "CONV_3D_TRANSPOSE",
    "VAR_HANDLE", "READ_VARIABLE", "ASSIGN_VARIABLE", "BROADCAST_ARGS", "RANDOM_STANDARD_NORMAL",
    "BUCKETIZE", "RANDOM_UNIFORM", "MULTINOMIAL", "GELU", "DYNAMIC_UPDATE_SLICE", "RELU_0_TO_1",
    "UNSORTED_SEGMENT_PROD", "UNSORTED_SEGMENT_MAX", "UNSORTED_SEGMENT_SUM", "ATAN2",
    "UNSORTED_SEGMENT_MIN", "SIGN", "BITCAST", "BITWISE_XOR", "RIGHT_SHIFT",
};

// The values are positions in kBuiltinNames, so kMean = 40 and the 41st name, MEAN, must stay in
// step. An entry here without a case in makeOperator is still refused there.
enum Builtin : int {
  kAdd = 0, kAveragePool2d = 1, kConcatenation = 2, kConv2d = 3, kDepthwiseConv2d = 4, kDequantize = 6,
  kLogistic = 14, kMaxPool2d = 17, kMul = 18, kRelu = 19, kReluN1To1 = 20, kRelu6 = 21, kReshape = 22,
  kResizeBilinear = 23, kCustom = 32, kPad = 34, kMean = 40, kSub = 41, kStridedSlice = 45,
  kResizeNearestNeighbor = 97, kQuantize = 114, kHardSwish = 117,
};

// Custom operators share the single code kCustom, so this name is what tells the supported one
// apart.
constexpr const char* kDetectionPostProcess = "TFLite_Detection_PostProcess";

}  // namespace

// A code outside the table still gets a printable name, so that error messages can cite it: -1
// gives BUILTIN_-1. The sign is tested before the cast, because a negative code would turn into a
// huge index.
std::string builtinOperatorName(int code) {
  if (code >= 0 && static_cast<std::size_t>(code) < std::size(kBuiltinNames)) return kBuiltinNames[code];
  return "BUILTIN_" + std::to_string(code);
}

// Throws and so does not return. Callers such as activationRange rely on this and have no return
// statement after it.
void OperatorSite::refuse(const std::string& message) const { throw ModelError(name + ": " + message); }

// Checks the counts first and then that the required inputs are present. An input at position
// minInputs or later may be absent or null without a refusal, so an operator with optional inputs
// has to test those itself.
void OperatorSite::expectArity(std::size_t minInputs, std::size_t maxInputs, std::size_t outputCount) const {
  expect(inputs.size() >= minInputs && inputs.size() <= maxInputs,
         "takes " + (minInputs == maxInputs ? std::to_string(minInputs)
                                           : std::to_string(minInputs) + " to " + std::to_string(maxInputs)) +
             " inputs, the model gives it " + std::to_string(inputs.size()));
  expect(outputs.size() == outputCount, "gives " + std::to_string(outputCount) + " outputs, the model asks for " +
                                            std::to_string(outputs.size()));
  // Indexing up to minInputs relies on the count check above having passed.
  for (std::size_t i = 0; i < minInputs; ++i) expect(inputs[i] != nullptr, "input " + std::to_string(i) + " is missing");
}

// Returns the per-tensor parameters only once they are fit for arithmetic. Per-channel tensors are
// tested first because they carry no single scale, and would otherwise get the misleading message
// that parameters are missing.
Quantisation OperatorSite::quantisation(const TfLiteTensor& tensor) const {
  expect(!tensor.channelQuantisation, "tensor '" + tensor.name + "' is quantised per channel, which " + name +
                                          " does not take");
  expect(tensor.quantisation.has_value(), "tensor '" + tensor.name + "' of type " + typeName(tensor.type) +
                                              " has no quantisation parameters");
  const Quantisation q = *tensor.quantisation;
  // isnormal turns away zero, subnormal, infinite and NaN scales, which would spoil the division
  // in quantise. The upper limit keeps dequantise finite: two 8-bit values differ by at most 255,
  // so scale times that difference stays below half the largest float.
  expect(std::isnormal(q.scale) && q.scale > 0 && q.scale < std::numeric_limits<float>::max() / 512,
         "tensor '" + tensor.name + "' has an unusable quantisation scale");
  const ValueRange values = valueRange(tensor.type);
  // A zero point inside the type's range means that real 0 has an exact quantised value, and that
  // kernels can take the zero point cast to 8 bits without loss.
  expect(q.zeroPoint >= values.min && q.zeroPoint <= values.max,
         "tensor '" + tensor.name + "' has a zero point outside " + std::to_string(values.min) + ".." +
             std::to_string(values.max));
  return q;
}

// The list must not be empty, since the first tensor's type is read without a test. All the types
// are gathered before the check so that the message can name them, as in "does not run FLOAT32,
// INT8".
void OperatorSite::expectOneType(std::initializer_list<const TfLiteTensor*> tensors) const {
  std::string types;
  bool same = true;
  const TfLiteType first = (*tensors.begin())->type;
  for (const TfLiteTensor* t : tensors) {
    types += std::string(types.empty() ? "" : ", ") + typeName(t->type);
    same = same && t->type == first;
  }
  // Agreement is not enough: two INT32 tensors match each other and are still refused.
  expect(same && (first == kTfLiteFloat32 || is8Bit(first)), "does not run " + types);
}

// For operators that pass values on without rescaling them, such as maximum pooling and resizing.
void OperatorSite::expectSameValues(const TfLiteTensor& in, const TfLiteTensor& out) const {
  expect(in.type == out.type && (in.type == kTfLiteFloat32 || in.type == kTfLiteInt32 || is8Bit(in.type)),
         std::string("does not turn ") + typeName(in.type) + " into " + typeName(out.type));
  // Float32 and int32 values stand for themselves here, so only the 8-bit types go on to need
  // quantisation parameters.
  if (!is8Bit(in.type)) return;
  const Quantisation qi = quantisation(in), qo = quantisation(out);
  // The comparison is exact on purpose of the stored bytes: with any difference in scale or zero
  // point, the same byte would mean another real value in the output.
  expect(qi.scale == qo.scale && qi.zeroPoint == qo.zeroPoint, "needs the same quantisation for its input and output");
}

// A negative count accepts any number of values. The result is a copy, so it does not depend on
// the tensor's buffer afterwards.
std::vector<std::int32_t> OperatorSite::constantInts(const TfLiteTensor& tensor, const char* what,
                                                     std::int64_t count) const {
  // The values are read while the operator is being constructed, before any operator has run, so
  // an input computed by the model could not be used.
  expect(tensor.type == kTfLiteInt32 && tensor.constant, std::string("needs its ") + what + " as int32 in the file");
  expect(count < 0 || tensor.elementCount() == static_cast<std::size_t>(count),
         std::string("needs ") + std::to_string(count) + " " + what + ", the file gives " +
             std::to_string(tensor.elementCount()));
  const std::int32_t* values = tensor.as<const std::int32_t>();
  return {values, values + tensor.elementCount()};
}

// Expects the site to be filled in already, as the factories check it at once. Codes without a
// case, and custom operators with another name, leave the switch and reach the throw at the end.
std::unique_ptr<Operator> makeOperator(const OperatorSite& site, int builtinCode) {
  switch (builtinCode) {
    case kAdd: return makeBinary(site, Binary::Add);
    case kMul: return makeBinary(site, Binary::Mul);
    case kSub: return makeBinary(site, Binary::Sub);
    case kAveragePool2d: return makePooling(site, true);
    case kMaxPool2d: return makePooling(site, false);
    case kConcatenation: return makeConcatenation(site);
    case kConv2d: return makeConvolution(site, false);
    case kDepthwiseConv2d: return makeConvolution(site, true);
    case kDequantize: return makeUnary(site, Unary::Dequantize);
    case kQuantize: return makeUnary(site, Unary::Quantize);
    case kLogistic: return makeUnary(site, Unary::Logistic);
    case kRelu: return makeUnary(site, Unary::Relu);
    case kRelu6: return makeUnary(site, Unary::Relu6);
    case kReluN1To1: return makeUnary(site, Unary::ReluN1To1);
    case kHardSwish: return makeUnary(site, Unary::HardSwish);
    case kReshape: return makeReshape(site);
    case kPad: return makePad(site);
    case kStridedSlice: return makeStridedSlice(site);
    case kMean: return makeMean(site);
    case kResizeBilinear: return makeResize(site, true);
    case kResizeNearestNeighbor: return makeResize(site, false);
    case kCustom:
      if (site.name == kDetectionPostProcess) return makeDetectionPostProcess(site);
      break;
    default: break;
  }
  throw ModelError("operator " + site.name + " is not supported by this runtime");
}

}  // namespace wreckroom::tflite
