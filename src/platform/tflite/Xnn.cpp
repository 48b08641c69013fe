/*
 * Wraps XNNPACK calls so that a failed status becomes a refusal or a ModelError with a readable
 * reason, and builds the conversions that let an 8-bit operator compute in float32. A FloatDetour
 * sets up both conversions when it is constructed. A run then goes toFloat, the float operator
 * reading input() and writing output(), then toBytes.
 */
#include "Xnn.h"

namespace wreckroom::tflite {
namespace {

const char* statusName(xnn_status status) {
  switch (status) {
    case xnn_status_success:
      return "success";
    case xnn_status_uninitialized:
      return "not initialised";
    case xnn_status_invalid_parameter:
      return "invalid parameter";
    case xnn_status_invalid_state:
      return "invalid state";
    case xnn_status_unsupported_parameter:
      return "unsupported parameter";
    case xnn_status_unsupported_hardware:
      return "unsupported hardware";
    case xnn_status_out_of_memory:
      return "out of memory";
  }
  return "unknown status";
}

}  // namespace

// The static makes the first call initialise XNNPACK, even with several threads, and keeps its
// status. After a failure later calls throw again without another attempt.
void initialiseXnnpack() {
  static const xnn_status status = xnn_initialize(nullptr);
  if (status != xnn_status_success) throw ModelError(std::string("XNNPACK cannot run here: ") + statusName(status));
}

void checkXnn(const OperatorSite& site, xnn_status status, const char* what) {
  if (status != xnn_status_success)
    site.refuse(std::string("XNNPACK could not ") + what + " the operator (" + statusName(status) + ")");
}

// The operator must already be set up: its data pointers were fixed then, and only the thread pool
// is passed here.
void runXnn(const OperatorSite& site, const XnnOperator& op, pthreadpool_t pool) {
  checkXnn(site, xnn_run_operator(op.get(), pool), "run");
}

// Channels and both strides are 1 and `count` is the batch size, so a tensor of any shape is
// converted as a flat run of values. A type other than int8 is read as uint8. Setup records `in`
// and `out`, which must stay valid until the last run. With scale 0.5 and zero point 10, byte 14
// becomes (14 - 10) * 0.5 = 2.0.
XnnOperator convertToFloat(const OperatorSite& site, TfLiteType type, Quantisation q, std::size_t count, const void* in,
                           float* out, pthreadpool_t pool) {
  XnnOperator op;
  xnn_status setup = xnn_status_success;
  if (type == kTfLiteInt8) {
    op = createXnn(site, xnn_create_convert_nc_qs8_f32, std::size_t{1}, std::size_t{1}, std::size_t{1}, q.scale,
                   static_cast<std::int8_t>(q.zeroPoint), 0u);
    setup = xnn_setup_convert_nc_qs8_f32(op.get(), count, static_cast<const std::int8_t*>(in), out, pool);
  } else {
    op = createXnn(site, xnn_create_convert_nc_qu8_f32, std::size_t{1}, std::size_t{1}, std::size_t{1}, q.scale,
                   static_cast<std::uint8_t>(q.zeroPoint), 0u);
    setup = xnn_setup_convert_nc_qu8_f32(op.get(), count, static_cast<const std::uint8_t*>(in), out, pool);
  }
  checkXnn(site, setup, "set up");
  return op;
}

// The reverse of convertToFloat, with the same flat layout and pointer rule. `range` is in
// quantised units, not real values: with scale 0.5 and zero point 10, 2.0 becomes 2.0 / 0.5 + 10 =
// 14, and a range.max of 12 would cut that to 12.
XnnOperator convertFromFloat(const OperatorSite& site, TfLiteType type, Quantisation q, ValueRange range,
                             std::size_t count, const float* in, void* out, pthreadpool_t pool) {
  XnnOperator op;
  xnn_status setup = xnn_status_success;
  if (type == kTfLiteInt8) {
    op = createXnn(site, xnn_create_convert_nc_f32_qs8, std::size_t{1}, std::size_t{1}, std::size_t{1}, q.scale,
                   static_cast<std::int8_t>(q.zeroPoint), static_cast<std::int8_t>(range.min),
                   static_cast<std::int8_t>(range.max), 0u);
    setup = xnn_setup_convert_nc_f32_qs8(op.get(), count, in, static_cast<std::int8_t*>(out), pool);
  } else {
    op = createXnn(site, xnn_create_convert_nc_f32_qu8, std::size_t{1}, std::size_t{1}, std::size_t{1}, q.scale,
                   static_cast<std::uint8_t>(q.zeroPoint), static_cast<std::uint8_t>(range.min),
                   static_cast<std::uint8_t>(range.max), 0u);
    setup = xnn_setup_convert_nc_f32_qu8(op.get(), count, in, static_cast<std::uint8_t*>(out), pool);
  }
  checkXnn(site, setup, "set up");
  return op;
}

FloatDetour::FloatDetour(const OperatorSite& site, const TfLiteTensor& in, const TfLiteTensor& out,
                         ValueRange outputRange, pthreadpool_t pool)
    : m_input(allocateStorage(in.elementCount() * sizeof(float))),
      m_output(allocateStorage(out.elementCount() * sizeof(float))) {
  // Both buffers exist by now, as setup needs their addresses. The tensors' data addresses are
  // recorded too, so a detour has to be rebuilt when either tensor is reallocated. A tensor with
  // no elements gets no operator, and its quantisation is not read.
  if (in.elementCount() > 0)
    m_toFloat = convertToFloat(site, in.type, *in.quantisation, in.elementCount(), in.data, input(), pool);
  if (out.elementCount() > 0)
    m_toBytes =
        convertFromFloat(site, out.type, *out.quantisation, outputRange, out.elementCount(), output(), out.data, pool);
}

void FloatDetour::toFloat(const OperatorSite& site, pthreadpool_t pool) const {
  if (m_toFloat) runXnn(site, m_toFloat, pool);
}

// Call after the float operator has filled output(), or old buffer contents are converted.
void FloatDetour::toBytes(const OperatorSite& site, pthreadpool_t pool) const {
  if (m_toBytes) runXnn(site, m_toBytes, pool);
}

}  // namespace wreckroom::tflite
