// Element-wise operators: ADD, MUL and SUB (with broadcasting) on XNNPACK; RELU, RELU6,
// RELU_N1_TO_1, LOGISTIC, HARD_SWISH, QUANTIZE and DEQUANTIZE on XNNPACK in float32 and as one
// byte table between 8-bit tensors.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "Quantization.h"
#include "Xnn.h"

namespace wreckroom::tflite {
namespace {

// Converts the 32-bit dimensions to the size_t values that the XNNPACK setup functions read
// through a pointer.
std::vector<std::size_t> sizes(const Shape& shape) { return {shape.begin(), shape.end()}; }

// The XNNPACK functions of one binary operator, by element type.
template <class F32, class QU8, class QS8, class SetupF32, class SetupQU8, class SetupQS8>
struct BinaryKernels {
  // The three create functions take different quantisation arguments, so each keeps its own type
  // here instead of sharing one signature.
  F32 createF32;
  QU8 createQU8;
  QS8 createQS8;
  SetupF32 setupF32;
  SetupQU8 setupQU8;
  SetupQS8 setupQS8;
};

// Deduces the six function types, so the callers need not spell them out. The arguments fill the
// struct by position: creators for float, uint8 and int8, then the setups in the same order.
template <class... F>
BinaryKernels<F...> kernels(F... f) {
  return {f...};
}

// The constructor checks types and scales and works out the output limits, prepare broadcasts the
// shapes, and plan builds the XNNPACK operator and ties it to the tensors' memory. Since the
// operator holds those data pointers, plan has to run again whenever the memory is replaced; run
// then just executes it.
class BinaryOperator final : public Operator {
 public:
  BinaryOperator(const OperatorSite& site, Binary kind) : m_site(site), m_kind(kind) {
    m_site.expectArity(2, 2, 1);
    const TfLiteTensor &a = m_site.input(0), &b = m_site.input(1), &out = m_site.output(0);
    m_site.expectOneType({&a, &b, &out});
    const auto activation = fusedActivation();
    m_type = a.type;
    // Just one of the two ranges is filled, depending on the type, and plan reads the one that
    // matches m_type.
    if (is8Bit(m_type)) {
      const Quantisation qa = m_site.quantisation(a), qb = m_site.quantisation(b), qo = m_site.quantisation(out);
      // A product of two quantised values carries the product of their scales, so one combined
      // ratio matters here. Input scales of 0.5 and 0.5 with an output scale of 0.25 give 1.
      if (m_kind == Binary::Mul) {
        expectScaleRatio(m_site, double(qa.scale) * qb.scale / qo.scale, 0x1.0p-16, 0x1.0p+8,
                         "input scales' product over output scale");
      } else {
        // A sum or difference rescales each input to the output's scale separately, so each ratio
        // is checked alone and the lower limit differs from that of MUL.
        expectScaleRatio(m_site, double(qa.scale) / qo.scale, 0x1.0p-10, 0x1.0p+8,
                         "first input scale over output scale");
        expectScaleRatio(m_site, double(qb.scale) / qo.scale, 0x1.0p-10, 0x1.0p+8,
                         "second input scale over output scale");
      }
      m_valueRange = activationRange(m_site, activation, qo, m_type);
    } else {
      m_floatRange = activationRange(m_site, activation);
    }
  }

  // Lines the shapes up at their last dimension and treats missing leading ones as 1. For [2, 3,
  // 4] with [4], i = 0 and i = 1 take db = 1, i = 2 pairs 4 with 4, and the output is [2, 3, 4].
  void prepare() override {
    const Shape &a = m_site.input(0).dims, &b = m_site.input(1).dims;
    m_site.expect(a.size() <= XNN_MAX_TENSOR_DIMS && b.size() <= XNN_MAX_TENSOR_DIMS,
                  "takes at most " + std::to_string(XNN_MAX_TENSOR_DIMS) + " dimensions");
    Shape out(std::max(a.size(), b.size()));
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::int32_t da = i < out.size() - a.size() ? 1 : a[i - (out.size() - a.size())];
      const std::int32_t db = i < out.size() - b.size() ? 1 : b[i - (out.size() - b.size())];
      m_site.expect(da == db || da == 1 || db == 1, "cannot broadcast " + shapeText(a) + " with " + shapeText(b));
      // Picks the side that is not 1 instead of the larger one, so 0 against 1 gives 0 and the
      // output is empty; a maximum would wrongly give 1.
      out[i] = da == 1 ? db : da;
    }
    m_site.output(0).dims = out;
  }

  void plan(pthreadpool_t pool) override {
    // Worked out on every plan, as a resized input can make the output empty or fill it again. No
    // operator is built for an empty output, and run checks the same flag.
    m_empty = m_site.output(0).elementCount() == 0;
    if (m_empty) return;
    // Each case passes its functions in the order kernels() expects, and the template overload
    // below does the work common to all three.
    switch (m_kind) {
      case Binary::Add:
        plan(kernels(xnn_create_add_nd_f32, xnn_create_add_nd_qu8, xnn_create_add_nd_qs8, xnn_setup_add_nd_f32,
                     xnn_setup_add_nd_qu8, xnn_setup_add_nd_qs8),
             pool);
        break;
      case Binary::Mul:
        plan(kernels(xnn_create_multiply_nd_f32, xnn_create_multiply_nd_qu8, xnn_create_multiply_nd_qs8,
                     xnn_setup_multiply_nd_f32, xnn_setup_multiply_nd_qu8, xnn_setup_multiply_nd_qs8),
             pool);
        break;
      case Binary::Sub:
        plan(kernels(xnn_create_subtract_nd_f32, xnn_create_subtract_nd_qu8, xnn_create_subtract_nd_qs8,
                     xnn_setup_subtract_nd_f32, xnn_setup_subtract_nd_qu8, xnn_setup_subtract_nd_qs8),
             pool);
        break;
    }
  }

  void run(pthreadpool_t pool) override {
    if (!m_empty) runXnn(m_site, m_op, pool);
  }

 private:
  // Finds the activation in the options table that belongs to the operator's kind. A model without
  // that table gets NONE. The constructor calls this, which works because m_kind is set in its
  // initialiser list.
  schema::ActivationFunctionType fusedActivation() const {
    const schema::Operator& op = *m_site.op;
    switch (m_kind) {
      case Binary::Add:
        if (const auto* o = op.builtin_options_as_AddOptions()) return o->fused_activation_function();
        break;
      case Binary::Mul:
        if (const auto* o = op.builtin_options_as_MulOptions()) return o->fused_activation_function();
        break;
      case Binary::Sub:
        if (const auto* o = op.builtin_options_as_SubOptions()) return o->fused_activation_function();
        break;
    }
    return schema::ActivationFunctionType::NONE;
  }

  // Creates the operator for m_type, then gives it the shapes and data pointers. Both steps need
  // allocated tensors, so this cannot move to the constructor or to prepare.
  template <class Kernels>
  void plan(const Kernels& k, pthreadpool_t pool) {
    const TfLiteTensor &a = m_site.input(0), &b = m_site.input(1);
    TfLiteTensor& out = m_site.output(0);
    const std::vector<std::size_t> sa = sizes(a.dims), sb = sizes(b.dims);
    xnn_status setup = xnn_status_success;
    if (m_type == kTfLiteUInt8) {
      // The constructor has already asked the site for the quantisation of these three tensors,
      // and the dereferences here rely on that.
      const Quantisation qa = *a.quantisation, qb = *b.quantisation, qo = *out.quantisation;
      m_op = createXnn(m_site, k.createQU8, static_cast<std::uint8_t>(qa.zeroPoint), qa.scale,
                       static_cast<std::uint8_t>(qb.zeroPoint), qb.scale, static_cast<std::uint8_t>(qo.zeroPoint),
                       qo.scale, static_cast<std::uint8_t>(m_valueRange.min),
                       static_cast<std::uint8_t>(m_valueRange.max), 0u);
      setup = k.setupQU8(m_op.get(), sa.size(), sa.data(), sb.size(), sb.data(), a.as<const std::uint8_t>(),
                         b.as<const std::uint8_t>(), out.as<std::uint8_t>(), pool);
    } else if (m_type == kTfLiteInt8) {
      const Quantisation qa = *a.quantisation, qb = *b.quantisation, qo = *out.quantisation;
      m_op =
          createXnn(m_site, k.createQS8, static_cast<std::int8_t>(qa.zeroPoint), qa.scale,
                    static_cast<std::int8_t>(qb.zeroPoint), qb.scale, static_cast<std::int8_t>(qo.zeroPoint), qo.scale,
                    static_cast<std::int8_t>(m_valueRange.min), static_cast<std::int8_t>(m_valueRange.max), 0u);
      setup = k.setupQS8(m_op.get(), sa.size(), sa.data(), sb.size(), sb.data(), a.as<const std::int8_t>(),
                         b.as<const std::int8_t>(), out.as<std::int8_t>(), pool);
    } else {
      // Float needs no zero points or scales, just the limits of the fused activation.
      m_op = createXnn(m_site, k.createF32, m_floatRange.min, m_floatRange.max, 0u);
      setup = k.setupF32(m_op.get(), sa.size(), sa.data(), sb.size(), sb.data(), a.as<const float>(),
                         b.as<const float>(), out.as<float>(), pool);
    }
    // One check serves all three branches, as each leaves its setup result in the same variable.
    checkXnn(m_site, setup, "set up");
  }

  OperatorSite m_site;
  Binary m_kind;
  TfLiteType m_type = kTfLiteNoType;
  bool m_empty = false;
  FloatRange m_floatRange{};
  ValueRange m_valueRange{};
  // Left unused while m_empty is set.
  XnnOperator m_op;
};

// The real-valued function of an operator between 8-bit tensors.
double unaryFunction(Unary kind, double x) {
  switch (kind) {
    case Unary::Relu:
      return std::max(x, 0.0);
    case Unary::Relu6:
      return std::clamp(x, 0.0, 6.0);
    case Unary::ReluN1To1:
      return std::clamp(x, -1.0, 1.0);
    case Unary::Logistic:
      return 1.0 / (1.0 + std::exp(-x));
    case Unary::HardSwish:
      // At x = 1 this is 1 * 4 / 6 = 0.67. From -3 down the clamp gives 0, and from 3 up it gives
      // 6, which returns x itself.
      return x * std::clamp(x + 3, 0.0, 6.0) / 6;
    // Both leave the real value as it is; between 8-bit tensors only the scale and zero point
    // change, and the byte table takes care of that.
    case Unary::Quantize:
    case Unary::Dequantize:
      break;
  }
  return x;
}

bool realType(TfLiteType type) { return type == kTfLiteFloat32 || is8Bit(type); }

// Works in one of two ways, fixed in the constructor: 8-bit to 8-bit goes through a lookup table,
// and whatever involves float goes through an XNNPACK operator that plan creates.
class UnaryOperator final : public Operator {
 public:
  UnaryOperator(const OperatorSite& site, Unary kind) : m_site(site), m_kind(kind) {
    m_site.expectArity(1, 1, 1);
    const TfLiteTensor &in = m_site.input(0), &out = m_site.output(0);
    // QUANTIZE may start from float or from 8-bit, DEQUANTIZE goes from 8-bit to float, and the
    // other kinds keep their input's type.
    const bool fits = kind == Unary::Quantize     ? realType(in.type) && is8Bit(out.type)
                      : kind == Unary::Dequantize ? is8Bit(in.type) && out.type == kTfLiteFloat32
                                                  : realType(in.type) && out.type == in.type;
    m_site.expect(fits, std::string("does not run input ") + typeName(in.type) + ", output " + typeName(out.type));
    if (is8Bit(in.type)) m_site.quantisation(in);
    if (is8Bit(out.type)) m_site.quantisation(out);
    // The table depends on the types and quantisation but not on the shape, so it is built once
    // and survives a resize.
    if (is8Bit(in.type) && is8Bit(out.type))
      m_table = byteTable(in.type, *in.quantisation, out.type, *out.quantisation,
                          [kind](double x) { return unaryFunction(kind, x); });
  }

  void prepare() override { m_site.output(0).dims = m_site.input(0).dims; }

  void plan(pthreadpool_t pool) override {
    const TfLiteTensor& in = m_site.input(0);
    TfLiteTensor& out = m_site.output(0);
    m_count = in.elementCount();
    // m_count is set before this return because run needs it for the table path too.
    if (m_table || m_count == 0) return;
    xnn_status setup = xnn_status_success;
    // Used as channel count and as both strides, with m_count as the batch size, so the tensor is
    // handled as a flat list: [2, 3, 4] becomes 24 batches of one channel.
    const auto one = std::size_t{1};
    switch (m_kind) {
      case Unary::Relu:
      case Unary::Relu6:
      case Unary::ReluN1To1: {
        constexpr float inf = std::numeric_limits<float>::infinity();
        // The three kinds differ only in their limits: 0 to infinity for Relu, 0 to 6 for Relu6
        // and -1 to 1 for ReluN1To1.
        const float lo = m_kind == Unary::ReluN1To1 ? -1.0f : 0.0f;
        const float hi = m_kind == Unary::Relu ? inf : m_kind == Unary::Relu6 ? 6.0f : 1.0f;
        m_op = createXnn(m_site, xnn_create_clamp_nc_f32, one, one, one, lo, hi, 0u);
        setup = xnn_setup_clamp_nc_f32(m_op.get(), m_count, in.as<const float>(), out.as<float>(), pool);
        break;
      }
      case Unary::Logistic:
        m_op = createXnn(m_site, xnn_create_sigmoid_nc_f32, one, one, one, 0u);
        setup = xnn_setup_sigmoid_nc_f32(m_op.get(), m_count, in.as<const float>(), out.as<float>(), pool);
        break;
      case Unary::HardSwish:
        m_op = createXnn(m_site, xnn_create_hardswish_nc_f32, one, one, one, 0u);
        setup = xnn_setup_hardswish_nc_f32(m_op.get(), m_count, in.as<const float>(), out.as<float>(), pool);
        break;
      // The input must be float here, as an 8-bit one would have a table and have returned above.
      // The helper receives the data pointers itself, so `setup` keeps its initial success value.
      case Unary::Quantize:
        m_op = convertFromFloat(m_site, out.type, *out.quantisation, valueRange(out.type), m_count,
                                in.as<const float>(), out.data, pool);
        break;
      case Unary::Dequantize:
        m_op = convertToFloat(m_site, in.type, *in.quantisation, m_count, in.data, out.as<float>(), pool);
        break;
    }
    checkXnn(m_site, setup, "set up");
  }

  void run(pthreadpool_t pool) override {
    if (m_count == 0) return;
    if (m_table) {
      // int8 data is read as unsigned bytes too, so the raw bit pattern picks the entry: -1 looks
      // up entry 255.
      const std::uint8_t* in = m_site.input(0).as<const std::uint8_t>();
      std::uint8_t* out = m_site.output(0).as<std::uint8_t>();
      std::transform(in, in + m_count, out, [this](std::uint8_t q) { return (*m_table)[q]; });
    } else {
      runXnn(m_site, m_op, pool);
    }
  }

 private:
  OperatorSite m_site;
  Unary m_kind;
  // Present only when input and output are both 8-bit; plan and run choose their path by testing
  // it.
  std::optional<ByteTable> m_table;
  std::size_t m_count = 0;
  XnnOperator m_op;
};

}  // namespace

std::unique_ptr<Operator> makeBinary(const OperatorSite& site, Binary kind) {
  return std::make_unique<BinaryOperator>(site, kind);
}

std::unique_ptr<Operator> makeUnary(const OperatorSite& site, Unary kind) {
  return std::make_unique<UnaryOperator>(site, kind);
}

}  // namespace wreckroom::tflite
