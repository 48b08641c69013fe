// AVERAGE_POOL_2D and MAX_POOL_2D on XNNPACK, in float32 and uint8.
#include <limits>

#include "Quantization.h"
#include "Window.h"
#include "Xnn.h"

namespace wreckroom::tflite {
namespace {

class Pooling final : public Operator {
 public:
  Pooling(const OperatorSite& site, bool average) : m_site(site), m_average(average) {
    m_site.expectArity(1, 1, 1);
    const TfLiteTensor& in = m_site.input(0);
    const TfLiteTensor& out = m_site.output(0);
    m_site.expect((in.type == kTfLiteFloat32 || in.type == kTfLiteUInt8) && out.type == in.type,
                  std::string("does not run input ") + typeName(in.type) + ", output " + typeName(out.type));
    const auto* o = m_site.op->builtin_options_as_Pool2DOptions();
    m_site.expect(o != nullptr, "has no Pool2DOptions");
    m_window = Window::from(m_site, o->padding(), o->filter_height(), o->filter_width(), o->stride_h(), o->stride_w(),
                            1, 1);
    m_quantised = in.type == kTfLiteUInt8;
    if (m_quantised) {
      const Quantisation inQ = m_site.quantisation(in), outQ = m_site.quantisation(out);
      // A maximum keeps the input's values, so it cannot change their scale.
      m_site.expect(m_average || (inQ.scale == outQ.scale && inQ.zeroPoint == outQ.zeroPoint),
                    "needs the same quantisation for its input and output");
      if (m_average && !m_window.same)
        expectScaleRatio(m_site, double(inQ.scale) / outQ.scale, 0x1.0p-8, 0x1.0p+8, "input scale over output scale");
      m_byteRange = activationRange(m_site, o->fused_activation_function(), outQ);
    } else {
      m_floatRange = activationRange(m_site, o->fused_activation_function());
    }
  }

  void prepare() override {
    m_input = nhwc(m_site, m_site.input(0));
    const Nhwc out = m_window.output(m_site, m_input, m_input.c);
    m_site.output(0).dims = {out.n, out.h, out.w, out.c};
  }

  void plan(pthreadpool_t pool) override {
    const TfLiteTensor& in = m_site.input(0);
    TfLiteTensor& out = m_site.output(0);
    const auto ph = static_cast<std::uint32_t>(m_window.height), pw = static_cast<std::uint32_t>(m_window.width);
    const auto sh = static_cast<std::uint32_t>(m_window.strideH), sw = static_cast<std::uint32_t>(m_window.strideW);
    const auto c = static_cast<std::size_t>(m_input.c);
    const auto n = static_cast<std::size_t>(m_input.n), h = static_cast<std::size_t>(m_input.h),
               w = static_cast<std::size_t>(m_input.w);
    const std::uint32_t flags = m_window.xnnFlags();
    xnn_status setup = xnn_status_success;
    if (m_quantised && m_average && m_window.same) {
      // XNNPACK's uint8 average counts the padding in; the format's average leaves it out, as its
      // float average does. So: to float, average, back to bytes.
      const Quantisation inQ = *in.quantisation, outQ = *out.quantisation;
      const std::size_t inCount = in.elementCount(), outCount = out.elementCount();
      m_floatIn = allocateStorage(inCount * sizeof(float));
      m_floatOut = allocateStorage(outCount * sizeof(float));
      auto* floatIn = reinterpret_cast<float*>(m_floatIn.get());
      auto* floatOut = reinterpret_cast<float*>(m_floatOut.get());
      m_toFloat = createXnn(m_site, xnn_create_convert_nc_qu8_f32, std::size_t{1}, std::size_t{1}, std::size_t{1},
                            inQ.scale, static_cast<std::uint8_t>(inQ.zeroPoint), 0u);
      checkXnn(m_site, xnn_setup_convert_nc_qu8_f32(m_toFloat.get(), inCount, in.as<const std::uint8_t>(), floatIn, pool),
               "set up");
      constexpr float inf = std::numeric_limits<float>::infinity();
      m_op = createXnn(m_site, xnn_create_average_pooling2d_nhwc_f32, 0u, 0u, 0u, 0u, ph, pw, sh, sw, c, c, c, -inf, inf,
                       flags);
      setup = xnn_setup_average_pooling2d_nhwc_f32(m_op.get(), n, h, w, floatIn, floatOut, pool);
      m_toBytes = createXnn(m_site, xnn_create_convert_nc_f32_qu8, std::size_t{1}, std::size_t{1}, std::size_t{1},
                            outQ.scale, static_cast<std::uint8_t>(outQ.zeroPoint), m_byteRange.min, m_byteRange.max, 0u);
      checkXnn(m_site,
               xnn_setup_convert_nc_f32_qu8(m_toBytes.get(), outCount, floatOut, out.as<std::uint8_t>(), pool),
               "set up");
    } else if (m_quantised && m_average) {
      const Quantisation inQ = *in.quantisation, outQ = *out.quantisation;
      m_op = createXnn(m_site, xnn_create_average_pooling2d_nhwc_qu8, 0u, 0u, 0u, 0u, ph, pw, sh, sw, c, c, c,
                       static_cast<std::uint8_t>(inQ.zeroPoint), inQ.scale, static_cast<std::uint8_t>(outQ.zeroPoint),
                       outQ.scale, m_byteRange.min, m_byteRange.max, flags);
      setup = xnn_setup_average_pooling2d_nhwc_qu8(m_op.get(), n, h, w, in.as<const std::uint8_t>(),
                                                   out.as<std::uint8_t>(), pool);
    } else if (m_quantised) {
      m_op = createXnn(m_site, xnn_create_max_pooling2d_nhwc_u8, 0u, 0u, 0u, 0u, ph, pw, sh, sw, 1u, 1u, c, c, c,
                       m_byteRange.min, m_byteRange.max, flags);
      setup =
          xnn_setup_max_pooling2d_nhwc_u8(m_op.get(), n, h, w, in.as<const std::uint8_t>(), out.as<std::uint8_t>(), pool);
    } else if (m_average) {
      m_op = createXnn(m_site, xnn_create_average_pooling2d_nhwc_f32, 0u, 0u, 0u, 0u, ph, pw, sh, sw, c, c, c,
                       m_floatRange.min, m_floatRange.max, flags);
      setup = xnn_setup_average_pooling2d_nhwc_f32(m_op.get(), n, h, w, in.as<const float>(), out.as<float>(), pool);
    } else {
      m_op = createXnn(m_site, xnn_create_max_pooling2d_nhwc_f32, 0u, 0u, 0u, 0u, ph, pw, sh, sw, 1u, 1u, c, c, c,
                       m_floatRange.min, m_floatRange.max, flags);
      setup = xnn_setup_max_pooling2d_nhwc_f32(m_op.get(), n, h, w, in.as<const float>(), out.as<float>(), pool);
    }
    checkXnn(m_site, setup, "set up");
  }

  void run(pthreadpool_t pool) override {
    if (m_toFloat) runXnn(m_site, m_toFloat, pool);
    runXnn(m_site, m_op, pool);
    if (m_toBytes) runXnn(m_site, m_toBytes, pool);
  }

 private:
  OperatorSite m_site;
  bool m_average;
  bool m_quantised = false;
  Window m_window{};
  FloatRange m_floatRange{};
  ByteRange m_byteRange{};
  Nhwc m_input{};
  XnnOperator m_op;
  XnnOperator m_toFloat, m_toBytes;  // around a float average of bytes
  Storage m_floatIn, m_floatOut;
};

}  // namespace

std::unique_ptr<Operator> makePooling(const OperatorSite& site, bool average) {
  return std::make_unique<Pooling>(site, average);
}

}  // namespace wreckroom::tflite
