// Element-wise operators: ADD (with broadcasting) on XNNPACK; RELU, RELU6, RELU_N1_TO_1, LOGISTIC,
// QUANTIZE and DEQUANTIZE on XNNPACK in float32 and as one byte table between uint8 tensors.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "Quantization.h"
#include "Xnn.h"

namespace wreckroom::tflite {
namespace {

bool realType(TfLiteType type) { return type == kTfLiteFloat32 || type == kTfLiteUInt8; }

std::vector<std::size_t> sizes(const Shape& shape) { return {shape.begin(), shape.end()}; }

class Add final : public Operator {
 public:
  explicit Add(const OperatorSite& site) : m_site(site) {
    m_site.expectArity(2, 2, 1);
    const TfLiteTensor &a = m_site.input(0), &b = m_site.input(1), &out = m_site.output(0);
    m_site.expect(realType(a.type) && b.type == a.type && out.type == a.type,
                  std::string("does not run inputs ") + typeName(a.type) + " and " + typeName(b.type) + ", output " +
                      typeName(out.type));
    const auto* o = m_site.op->builtin_options_as_AddOptions();
    const auto activation = o ? o->fused_activation_function() : schema::ActivationFunctionType::NONE;
    m_quantised = a.type == kTfLiteUInt8;
    if (m_quantised) {
      const Quantisation qo = m_site.quantisation(out);
      expectScaleRatio(m_site, double(m_site.quantisation(a).scale) / qo.scale, 0x1.0p-10, 0x1.0p+8,
                       "first input scale over output scale");
      expectScaleRatio(m_site, double(m_site.quantisation(b).scale) / qo.scale, 0x1.0p-10, 0x1.0p+8,
                       "second input scale over output scale");
      m_byteRange = activationRange(m_site, activation, qo);
    } else {
      m_floatRange = activationRange(m_site, activation);
    }
  }

  void prepare() override {
    const Shape &a = m_site.input(0).dims, &b = m_site.input(1).dims;
    m_site.expect(a.size() <= XNN_MAX_TENSOR_DIMS && b.size() <= XNN_MAX_TENSOR_DIMS,
                  "takes at most " + std::to_string(XNN_MAX_TENSOR_DIMS) + " dimensions");
    Shape out(std::max(a.size(), b.size()));
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::int32_t da = i < out.size() - a.size() ? 1 : a[i - (out.size() - a.size())];
      const std::int32_t db = i < out.size() - b.size() ? 1 : b[i - (out.size() - b.size())];
      m_site.expect(da == db || da == 1 || db == 1, "cannot broadcast " + shapeText(a) + " with " + shapeText(b));
      out[i] = da == 1 ? db : da;
    }
    m_site.output(0).dims = out;
  }

  void plan(pthreadpool_t pool) override {
    const TfLiteTensor &a = m_site.input(0), &b = m_site.input(1);
    TfLiteTensor& out = m_site.output(0);
    m_empty = out.elementCount() == 0;
    if (m_empty) return;
    const std::vector<std::size_t> sa = sizes(a.dims), sb = sizes(b.dims);
    xnn_status setup = xnn_status_success;
    if (m_quantised) {
      const Quantisation qa = *a.quantisation, qb = *b.quantisation, qo = *out.quantisation;
      m_op = createXnn(m_site, xnn_create_add_nd_qu8, static_cast<std::uint8_t>(qa.zeroPoint), qa.scale,
                       static_cast<std::uint8_t>(qb.zeroPoint), qb.scale, static_cast<std::uint8_t>(qo.zeroPoint),
                       qo.scale, m_byteRange.min, m_byteRange.max, 0u);
      setup = xnn_setup_add_nd_qu8(m_op.get(), sa.size(), sa.data(), sb.size(), sb.data(), a.as<const std::uint8_t>(),
                                   b.as<const std::uint8_t>(), out.as<std::uint8_t>(), pool);
    } else {
      m_op = createXnn(m_site, xnn_create_add_nd_f32, m_floatRange.min, m_floatRange.max, 0u);
      setup = xnn_setup_add_nd_f32(m_op.get(), sa.size(), sa.data(), sb.size(), sb.data(), a.as<const float>(),
                                   b.as<const float>(), out.as<float>(), pool);
    }
    checkXnn(m_site, setup, "set up");
  }

  void run(pthreadpool_t pool) override {
    if (!m_empty) runXnn(m_site, m_op, pool);
  }

 private:
  OperatorSite m_site;
  bool m_quantised = false;
  bool m_empty = false;
  FloatRange m_floatRange{};
  ByteRange m_byteRange{};
  XnnOperator m_op;
};

// The real-valued function of an operator between uint8 tensors.
double unaryFunction(Unary kind, double x) {
  switch (kind) {
    case Unary::Relu: return std::max(x, 0.0);
    case Unary::Relu6: return std::clamp(x, 0.0, 6.0);
    case Unary::ReluN1To1: return std::clamp(x, -1.0, 1.0);
    case Unary::Logistic: return 1.0 / (1.0 + std::exp(-x));
    case Unary::Quantize:
    case Unary::Dequantize: break;
  }
  return x;
}

class UnaryOperator final : public Operator {
 public:
  UnaryOperator(const OperatorSite& site, Unary kind) : m_site(site), m_kind(kind) {
    m_site.expectArity(1, 1, 1);
    const TfLiteTensor &in = m_site.input(0), &out = m_site.output(0);
    const bool fits = kind == Unary::Quantize     ? realType(in.type) && out.type == kTfLiteUInt8
                      : kind == Unary::Dequantize ? in.type == kTfLiteUInt8 && out.type == kTfLiteFloat32
                                                  : realType(in.type) && out.type == in.type;
    m_site.expect(fits, std::string("does not run input ") + typeName(in.type) + ", output " + typeName(out.type));
    if (in.type == kTfLiteUInt8) m_site.quantisation(in);
    if (out.type == kTfLiteUInt8) m_site.quantisation(out);
    if (in.type == kTfLiteUInt8 && out.type == kTfLiteUInt8)
      m_table = byteTable(*in.quantisation, *out.quantisation, [kind](double x) { return unaryFunction(kind, x); });
  }

  void prepare() override { m_site.output(0).dims = m_site.input(0).dims; }

  void plan(pthreadpool_t pool) override {
    const TfLiteTensor& in = m_site.input(0);
    TfLiteTensor& out = m_site.output(0);
    m_count = in.elementCount();
    if (m_table || m_count == 0) return;
    xnn_status setup = xnn_status_success;
    switch (m_kind) {
      case Unary::Relu:
      case Unary::Relu6:
      case Unary::ReluN1To1: {
        constexpr float inf = std::numeric_limits<float>::infinity();
        const float lo = m_kind == Unary::ReluN1To1 ? -1.0f : 0.0f;
        const float hi = m_kind == Unary::Relu ? inf : m_kind == Unary::Relu6 ? 6.0f : 1.0f;
        m_op = createXnn(m_site, xnn_create_clamp_nc_f32, std::size_t{1}, std::size_t{1}, std::size_t{1}, lo, hi, 0u);
        setup = xnn_setup_clamp_nc_f32(m_op.get(), m_count, in.as<const float>(), out.as<float>(), pool);
        break;
      }
      case Unary::Logistic:
        m_op = createXnn(m_site, xnn_create_sigmoid_nc_f32, std::size_t{1}, std::size_t{1}, std::size_t{1}, 0u);
        setup = xnn_setup_sigmoid_nc_f32(m_op.get(), m_count, in.as<const float>(), out.as<float>(), pool);
        break;
      case Unary::Quantize: {
        const Quantisation q = *out.quantisation;
        m_op = createXnn(m_site, xnn_create_convert_nc_f32_qu8, std::size_t{1}, std::size_t{1}, std::size_t{1}, q.scale,
                         static_cast<std::uint8_t>(q.zeroPoint), std::uint8_t{0}, std::uint8_t{255}, 0u);
        setup = xnn_setup_convert_nc_f32_qu8(m_op.get(), m_count, in.as<const float>(), out.as<std::uint8_t>(), pool);
        break;
      }
      case Unary::Dequantize: {
        const Quantisation q = *in.quantisation;
        m_op = createXnn(m_site, xnn_create_convert_nc_qu8_f32, std::size_t{1}, std::size_t{1}, std::size_t{1}, q.scale,
                         static_cast<std::uint8_t>(q.zeroPoint), 0u);
        setup = xnn_setup_convert_nc_qu8_f32(m_op.get(), m_count, in.as<const std::uint8_t>(), out.as<float>(), pool);
        break;
      }
    }
    checkXnn(m_site, setup, "set up");
  }

  void run(pthreadpool_t pool) override {
    if (m_count == 0) return;
    if (m_table) {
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
  std::optional<ByteTable> m_table;
  std::size_t m_count = 0;
  XnnOperator m_op;
};

}  // namespace

std::unique_ptr<Operator> makeAdd(const OperatorSite& site) { return std::make_unique<Add>(site); }

std::unique_ptr<Operator> makeUnary(const OperatorSite& site, Unary kind) {
  return std::make_unique<UnaryOperator>(site, kind);
}

}  // namespace wreckroom::tflite
