// XNNPACK operators owned by the runtime's operators.
#pragma once
#include <xnnpack.h>

#include <memory>

#include "Operator.h"
#include "Quantization.h"

namespace wreckroom::tflite {

// Initialises XNNPACK once per process; refuses when it cannot run on this processor.
void initialiseXnnpack();

struct XnnDeleter {
  void operator()(xnn_operator_t op) const { xnn_delete_operator(op); }
};
using XnnOperator = std::unique_ptr<xnn_operator, XnnDeleter>;

// Refuses on a failed XNNPACK call: `what` names the call (e.g. "create", "setup").
void checkXnn(const OperatorSite& site, xnn_status status, const char* what);

// Makes an operator through a create function that writes it to its last argument.
template <class Create, class... Args>
XnnOperator createXnn(const OperatorSite& site, Create create, Args... args) {
  xnn_operator_t op = nullptr;
  const xnn_status status = create(args..., &op);
  XnnOperator owned(op);
  checkXnn(site, status, "create");
  return owned;
}

void runXnn(const OperatorSite& site, const XnnOperator& op, pthreadpool_t pool);

// An operator between 8-bit tensors computed in float32: the input converted into a float buffer,
// the float result converted into the output (clamped to `outputRange`). An empty detour does
// nothing.
class FloatDetour {
 public:
  FloatDetour() = default;
  // For the allocated tensors; the output's shape must be set.
  FloatDetour(const OperatorSite& site, const TfLiteTensor& in, const TfLiteTensor& out, ValueRange outputRange,
              pthreadpool_t pool);
  float* input() const { return reinterpret_cast<float*>(m_input.get()); }
  float* output() const { return reinterpret_cast<float*>(m_output.get()); }
  void toFloat(const OperatorSite& site, pthreadpool_t pool) const;
  void toBytes(const OperatorSite& site, pthreadpool_t pool) const;

 private:
  Storage m_input, m_output;
  XnnOperator m_toFloat, m_toBytes;
};

// An XNNPACK conversion of `count` values between a float32 buffer and an 8-bit tensor's data,
// set up; the 8-bit side is clamped to `range` when written.
XnnOperator convertToFloat(const OperatorSite& site, TfLiteType type, Quantisation q, std::size_t count, const void* in,
                           float* out, pthreadpool_t pool);
XnnOperator convertFromFloat(const OperatorSite& site, TfLiteType type, Quantisation q, ValueRange range,
                             std::size_t count, const float* in, void* out, pthreadpool_t pool);

}  // namespace wreckroom::tflite
