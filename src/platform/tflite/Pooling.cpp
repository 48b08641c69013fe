// AVERAGE_POOL_2D and MAX_POOL_2D on XNNPACK, in float32, uint8 and int8.
#include <limits>

#include "Quantization.h"
#include "Window.h"
#include "Xnn.h"

namespace wreckroom::tflite {
namespace {

// Pooling of one NHWC tensor, worked in three stages. The constructor checks the model and fixes
// type, window and clamp bounds; prepare derives the output shape from the input's; plan builds
// the XNNPACK operator and binds it to the tensors' data; run executes it. plan needs the m_input
// that prepare stores and the buffers in place, so a new shape or a moved buffer calls for another
// plan before the next run.
class Pooling final : public Operator {
 public:
  Pooling(const OperatorSite& site, bool average) : m_site(site), m_average(average) {
    m_site.expectArity(1, 1, 1);
    const TfLiteTensor& in = m_site.input(0);
    const TfLiteTensor& out = m_site.output(0);
    m_site.expectOneType({&in, &out});
    const auto* o = m_site.op->builtin_options_as_Pool2DOptions();
    m_site.expect(o != nullptr, "has no Pool2DOptions");
    m_window =
        Window::from(m_site, o->padding(), o->filter_height(), o->filter_width(), o->stride_h(), o->stride_w(), 1, 1);
    m_type = in.type;
    if (is8Bit(m_type)) {
      // Both calls refuse missing or unusable parameters, which lets plan dereference the
      // optionals without testing them.
      const Quantisation inQ = m_site.quantisation(in), outQ = m_site.quantisation(out);
      // A maximum keeps the input's values, so it cannot change their scale.
      if (!m_average) m_site.expectSameValues(in, out);
      // viaFloat reads m_type and m_window, so both have to be set above. Only the direct uint8
      // average rescales inside the kernel and needs the ratio in range: scales 0.5 in and 0.25
      // out give 2, which is accepted, while 256 is refused.
      if (m_average && !viaFloat())
        expectScaleRatio(m_site, double(inQ.scale) / outQ.scale, 0x1.0p-8, 0x1.0p+8, "input scale over output scale");
      m_valueRange = activationRange(m_site, o->fused_activation_function(), outQ, m_type);
    }
    // Worked out for 8-bit types too, though plan uses it only for float32 tensors.
    m_floatRange = activationRange(m_site, o->fused_activation_function());
  }

  // Passes the input's channel count on as the output's, since pooling works on each channel by
  // itself.
  void prepare() override {
    m_input = nhwc(m_site, m_site.input(0));
    const Nhwc out = m_window.output(m_site, m_input, m_input.c);
    m_site.output(0).dims = {out.n, out.h, out.w, out.c};
  }

  // The order of the branches matters. The detour is taken first, so the uint8 average below it
  // sees only windows without same padding, and the int8 branch is reached only by maximum
  // pooling. In the create calls the four zeros are explicit padding, which leaves padding to the
  // window's flags, and the repeated c is channel count, input stride and output stride of tightly
  // packed pixels.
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
    if (m_average && viaFloat()) {
      // XNNPACK's uint8 average counts the padding in and it has no int8 average; the format's
      // average leaves the padding out, as its float average does. So: to float, average, back.
      m_toFloat = FloatDetour(m_site, in, out, m_valueRange, pool);
      // The average itself runs unclamped, because the detour is given the activation's bounds as
      // quantised output values.
      constexpr float inf = std::numeric_limits<float>::infinity();
      m_op = createXnn(m_site, xnn_create_average_pooling2d_nhwc_f32, 0u, 0u, 0u, 0u, ph, pw, sh, sw, c, c, c, -inf,
                       inf, flags);
      setup = xnn_setup_average_pooling2d_nhwc_f32(m_op.get(), n, h, w, m_toFloat.input(), m_toFloat.output(), pool);
    } else if (m_type == kTfLiteUInt8 && m_average) {
      const Quantisation inQ = *in.quantisation, outQ = *out.quantisation;
      m_op = createXnn(m_site, xnn_create_average_pooling2d_nhwc_qu8, 0u, 0u, 0u, 0u, ph, pw, sh, sw, c, c, c,
                       static_cast<std::uint8_t>(inQ.zeroPoint), inQ.scale, static_cast<std::uint8_t>(outQ.zeroPoint),
                       outQ.scale, static_cast<std::uint8_t>(m_valueRange.min),
                       static_cast<std::uint8_t>(m_valueRange.max), flags);
      setup = xnn_setup_average_pooling2d_nhwc_qu8(m_op.get(), n, h, w, in.as<const std::uint8_t>(),
                                                   out.as<std::uint8_t>(), pool);
    } else if (m_type == kTfLiteUInt8) {
      // The two ones are the dilation. No scale or zero point is passed, as the constructor has
      // made sure that input and output share them.
      m_op = createXnn(m_site, xnn_create_max_pooling2d_nhwc_u8, 0u, 0u, 0u, 0u, ph, pw, sh, sw, 1u, 1u, c, c, c,
                       static_cast<std::uint8_t>(m_valueRange.min), static_cast<std::uint8_t>(m_valueRange.max), flags);
      setup = xnn_setup_max_pooling2d_nhwc_u8(m_op.get(), n, h, w, in.as<const std::uint8_t>(), out.as<std::uint8_t>(),
                                              pool);
    } else if (m_type == kTfLiteInt8) {
      m_op = createXnn(m_site, xnn_create_max_pooling2d_nhwc_s8, 0u, 0u, 0u, 0u, ph, pw, sh, sw, 1u, 1u, c, c, c,
                       static_cast<std::int8_t>(m_valueRange.min), static_cast<std::int8_t>(m_valueRange.max), flags);
      setup =
          xnn_setup_max_pooling2d_nhwc_s8(m_op.get(), n, h, w, in.as<const std::int8_t>(), out.as<std::int8_t>(), pool);
    } else if (m_average) {
      m_op = createXnn(m_site, xnn_create_average_pooling2d_nhwc_f32, 0u, 0u, 0u, 0u, ph, pw, sh, sw, c, c, c,
                       m_floatRange.min, m_floatRange.max, flags);
      setup = xnn_setup_average_pooling2d_nhwc_f32(m_op.get(), n, h, w, in.as<const float>(), out.as<float>(), pool);
    } else {
      m_op = createXnn(m_site, xnn_create_max_pooling2d_nhwc_f32, 0u, 0u, 0u, 0u, ph, pw, sh, sw, 1u, 1u, c, c, c,
                       m_floatRange.min, m_floatRange.max, flags);
      setup = xnn_setup_max_pooling2d_nhwc_f32(m_op.get(), n, h, w, in.as<const float>(), out.as<float>(), pool);
    }
    // One check serves every branch, so a new branch must store its setup result in the same
    // variable.
    checkXnn(m_site, setup, "set up");
  }

  // The order is fixed: the float average reads what toFloat writes, and toBytes reads the
  // average's result. Both conversions are called for every type, so an m_toFloat that plan left
  // as constructed has to do nothing.
  void run(pthreadpool_t pool) override {
    m_toFloat.toFloat(m_site, pool);
    runXnn(m_site, m_op, pool);
    m_toFloat.toBytes(m_site, pool);
  }

 private:
  // True for int8 whatever the padding, and for uint8 only with same padding. It does not look at
  // m_average, so callers must combine the two: an int8 maximum also yields true here but runs
  // directly.
  bool viaFloat() const { return m_type == kTfLiteInt8 || (m_type == kTfLiteUInt8 && m_window.same); }

  OperatorSite m_site;
  bool m_average;
  TfLiteType m_type = kTfLiteNoType;
  Window m_window{};
  FloatRange m_floatRange{};
  ValueRange m_valueRange{};
  Nhwc m_input{};
  XnnOperator m_op;
  FloatDetour m_toFloat;  // around a float average of 8-bit values
};

}  // namespace

// Returns only for a model that the constructor accepts; otherwise its ModelError reaches the
// caller.
std::unique_ptr<Operator> makePooling(const OperatorSite& site, bool average) {
  return std::make_unique<Pooling>(site, average);
}

}  // namespace wreckroom::tflite
