// An operator of the graph: checked and bound to its tensors when the interpreter is made, shaped
// and planned at every allocation, run at every invocation.
#pragma once
#include <pthreadpool.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Model.h"
#include "Tensor.h"

namespace wreckroom::tflite {

struct OperatorSite {
  std::string name;  // the builtin operator's name or the custom operator's code
  const schema::Operator* op = nullptr;
  std::vector<TfLiteTensor*> inputs;  // nullptr where an optional input is left out
  std::vector<TfLiteTensor*> outputs;

  // Throws ModelError with the operator's name in front of the message.
  [[noreturn]] void refuse(const std::string& message) const;
  void expect(bool condition, const std::string& message) const {
    if (!condition) refuse(message);
  }
  // Inputs and outputs in the given numbers (optional inputs counted), present unless optional.
  void expectArity(std::size_t minInputs, std::size_t maxInputs, std::size_t outputCount) const;
  TfLiteTensor& input(std::size_t i) const { return *inputs[i]; }
  TfLiteTensor& output(std::size_t i) const { return *outputs[i]; }
  // Per-tensor quantisation of an 8-bit operand: one finite positive scale and a zero point that
  // fits the type.
  Quantisation quantisation(const TfLiteTensor& tensor) const;
  // Refuses unless every operand among these is float32, or every one is of one 8-bit type.
  void expectOneType(std::initializer_list<const TfLiteTensor*> tensors) const;
  // For an operator that moves values without changing them: the same type and, for 8-bit
  // tensors, the same quantisation.
  void expectSameValues(const TfLiteTensor& in, const TfLiteTensor& out) const;
  // The values of a constant int32 tensor with `count` elements (any count when negative).
  std::vector<std::int32_t> constantInts(const TfLiteTensor& tensor, const char* what, std::int64_t count = -1) const;
};

class Operator {
 public:
  virtual ~Operator() = default;
  // Sets the outputs' shapes from the inputs' (throws ModelError when they do not fit).
  virtual void prepare() = 0;
  // Binds the allocated tensors; makes and sets up the XNNPACK operators.
  virtual void plan(pthreadpool_t pool) = 0;
  virtual void run(pthreadpool_t pool) = 0;
};

// The operator for a site; throws ModelError for an operator that is not supported or whose
// tensors or options do not fit it.
std::unique_ptr<Operator> makeOperator(const OperatorSite& site, int builtinCode);

// The name of a builtin operator code (the format's spelling), or "BUILTIN_<code>".
std::string builtinOperatorName(int code);

// The factories of the operator families.
std::unique_ptr<Operator> makeConvolution(const OperatorSite& site, bool depthwise);
std::unique_ptr<Operator> makePooling(const OperatorSite& site, bool average);
enum class Binary { Add, Mul, Sub };
std::unique_ptr<Operator> makeBinary(const OperatorSite& site, Binary kind);
enum class Unary { Relu, Relu6, ReluN1To1, Logistic, HardSwish, Quantize, Dequantize };
std::unique_ptr<Operator> makeUnary(const OperatorSite& site, Unary kind);
std::unique_ptr<Operator> makeConcatenation(const OperatorSite& site);
std::unique_ptr<Operator> makeReshape(const OperatorSite& site);
std::unique_ptr<Operator> makePad(const OperatorSite& site);
std::unique_ptr<Operator> makeStridedSlice(const OperatorSite& site);
std::unique_ptr<Operator> makeMean(const OperatorSite& site);
// RESIZE_BILINEAR, or RESIZE_NEAREST_NEIGHBOR when not `bilinear`.
std::unique_ptr<Operator> makeResize(const OperatorSite& site, bool bilinear);
std::unique_ptr<Operator> makeDetectionPostProcess(const OperatorSite& site);

}  // namespace wreckroom::tflite
