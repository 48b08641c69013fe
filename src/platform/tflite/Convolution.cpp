// CONV_2D and DEPTHWISE_CONV_2D on XNNPACK: float32; uint8 quantised per tensor; int8 quantised
// per tensor or with filters quantised per output channel.
#include <cmath>

#include "Quantization.h"
#include "Window.h"
#include "Xnn.h"

namespace wreckroom::tflite {
namespace {

// One convolution, taken through four steps. The constructor checks what the model file fixes:
// types, filter, options and quantisation. prepare() works out groups and the output shape from
// the input's shape, plan() builds the XNNPACK operator and binds the tensors' memory, and run()
// executes it. plan() reads the m_input and m_groups that prepare() stores, so a new input shape
// needs both again, in that order.
class Convolution final : public Operator {
 public:
  Convolution(const OperatorSite& site, bool depthwise) : m_site(site), m_depthwise(depthwise) {
    m_site.expectArity(2, 3, 1);
    const TfLiteTensor& in = m_site.input(0);
    const TfLiteTensor& filter = m_site.input(1);
    // Stays null when the operator has no third input; the later steps treat that as no bias.
    const TfLiteTensor* bias = m_site.inputs.size() > 2 ? m_site.inputs[2] : nullptr;
    const TfLiteTensor& out = m_site.output(0);
    m_type = in.type;
    const TfLiteType biasType = is8Bit(m_type) ? kTfLiteInt32 : kTfLiteFloat32;
    m_site.expect((in.type == kTfLiteFloat32 || is8Bit(in.type)) && filter.type == in.type && out.type == in.type &&
                      (!bias || bias->type == biasType),
                  std::string("does not run input ") + typeName(in.type) + ", filter " + typeName(filter.type) +
                      (bias ? std::string(", bias ") + typeName(bias->type) : std::string()) + ", output " +
                      typeName(out.type));
    // The filter's sizes are read here and its values are handed to XNNPACK once, in plan(), so
    // neither may change between runs.
    m_site.expect(filter.constant && (!bias || bias->constant), "needs its filter and bias in the file");
    m_site.expect(filter.dims.size() == 4, "the filter must have 4 dimensions, it has " + shapeText(filter.dims));
    for (const std::int32_t d : filter.dims) m_site.expect(d > 0, "the filter has an empty dimension");
    if (m_depthwise) m_site.expect(filter.dims[0] == 1, "a depthwise filter must be [1, height, width, channels]");
    // An ordinary filter is [outputs, height, width, inputs per group]; a depthwise one keeps its
    // output channels last.
    m_outputChannels = m_depthwise ? filter.dims[3] : filter.dims[0];
    m_site.expect(!bias || bias->elementCount() == static_cast<std::size_t>(m_outputChannels),
                  "the bias must have one value per output channel");
    // Has to come before the ranges below, which depend on the activation it stores.
    readOptions(filter.dims[1], filter.dims[2]);
    if (is8Bit(m_type)) {
      readQuantisation(in, filter, bias, out);
    } else {
      m_floatRange = activationRange(m_site, m_activation);
    }
  }

  void prepare() override {
    const Nhwc in = nhwc(m_site, m_site.input(0));
    const std::int32_t filterChannels = m_depthwise ? 1 : m_site.input(1).dims[3];
    if (m_depthwise) {
      // Each input channel is a group of its own: 32 input and 64 filter channels give 32 groups
      // with 2 outputs each.
      m_site.expect(m_outputChannels % in.c == 0, "the filter's channels are not a multiple of the input's");
      m_groups = in.c;
    } else {
      m_site.expect(in.c % filterChannels == 0, "the input's channels are not a multiple of the filter's");
      // The filter's depth tells the groups: 64 input channels with a filter depth of 16 make 4
      // groups, so the output channels must be a multiple of 4. Equal depths make 1 group, the
      // ordinary case.
      m_groups = in.c / filterChannels;
      m_site.expect(m_outputChannels % m_groups == 0, "the output channels do not divide into the groups");
    }
    m_input = in;
    const Nhwc out = m_window.output(m_site, in, m_outputChannels);
    m_site.output(0).dims = {out.n, out.h, out.w, out.c};
  }

  void plan(pthreadpool_t pool) override {
    const TfLiteTensor& in = m_site.input(0);
    const TfLiteTensor& filter = m_site.input(1);
    const TfLiteTensor* bias = m_site.inputs.size() > 2 ? m_site.inputs[2] : nullptr;
    TfLiteTensor& out = m_site.output(0);
    // XNNPACK wants channels per group. A depthwise operator has 1 input channel here, and
    // groupOut is its channel multiplier.
    const auto groupIn = static_cast<std::size_t>(m_input.c / m_groups);
    const auto groupOut = static_cast<std::size_t>(m_outputChannels / m_groups);
    // The flag tells XNNPACK that the filter is laid out as [1, height, width, channels] instead
    // of with its output channels first.
    const std::uint32_t flags = m_window.xnnFlags() | (m_depthwise ? XNN_FLAG_DEPTHWISE_CONVOLUTION : 0);
    const auto kh = static_cast<std::uint32_t>(m_window.height), kw = static_cast<std::uint32_t>(m_window.width);
    const auto sh = static_cast<std::uint32_t>(m_window.strideH), sw = static_cast<std::uint32_t>(m_window.strideW);
    const auto dh = static_cast<std::uint32_t>(m_window.dilationH), dw = static_cast<std::uint32_t>(m_window.dilationW);
    const auto groups = static_cast<std::uint32_t>(m_groups);
    // The strides count values from one pixel to the next; they equal the full channel counts
    // because pixels lie without gaps.
    const auto inStride = static_cast<std::size_t>(m_input.c), outStride = static_cast<std::size_t>(m_outputChannels);
    const auto n = static_cast<std::size_t>(m_input.n), h = static_cast<std::size_t>(m_input.h),
               w = static_cast<std::size_t>(m_input.w);
    // The arguments every create function starts with.
    const auto create = [&](auto function, auto... rest) {
      // The four zeros are the explicit padding on each side; any padding wanted is left to the
      // flags. `rest` holds what differs by type: quantisation, weights, bias and output limits.
      return createXnn(m_site, function, 0u, 0u, 0u, 0u, kh, kw, sh, sw, dh, dw, groups, groupIn, groupOut, inStride,
                       outStride, rest..., flags);
    };
    // Set by whichever branch runs and checked once after them.
    xnn_status setup = xnn_status_success;
    if (m_type == kTfLiteUInt8) {
      const Quantisation inQ = *in.quantisation, filterQ = *filter.quantisation, outQ = *out.quantisation;
      m_op =
          create(xnn_create_convolution2d_nhwc_qu8, static_cast<std::uint8_t>(inQ.zeroPoint), inQ.scale,
                 static_cast<std::uint8_t>(filterQ.zeroPoint), filterQ.scale, filter.as<const std::uint8_t>(),
                 bias ? bias->as<const std::int32_t>() : nullptr, static_cast<std::uint8_t>(outQ.zeroPoint), outQ.scale,
                 static_cast<std::uint8_t>(m_valueRange.min), static_cast<std::uint8_t>(m_valueRange.max));
      // Setup ties the operator to these input and output addresses, which run() then uses; if the
      // tensors' memory moves, plan() is needed again.
      setup = xnn_setup_convolution2d_nhwc_qu8(m_op.get(), n, h, w, in.as<const std::uint8_t>(), out.as<std::uint8_t>(),
                                               pool);
    } else if (m_type == kTfLiteInt8) {
      // No filter zero point is passed in the int8 branch, as readQuantisation accepted only 0.
      const Quantisation inQ = *in.quantisation, outQ = *out.quantisation;
      const auto inZero = static_cast<std::int8_t>(inQ.zeroPoint), outZero = static_cast<std::int8_t>(outQ.zeroPoint);
      const auto lo = static_cast<std::int8_t>(m_valueRange.min), hi = static_cast<std::int8_t>(m_valueRange.max);
      const std::int32_t* biasValues = bias ? bias->as<const std::int32_t>() : nullptr;
      // Filters with a scale for each output channel need the qc8 operator, which takes an array
      // of scales; qs8 takes a single one.
      if (filter.channelQuantisation) {
        m_op = create(xnn_create_convolution2d_nhwc_qc8, inZero, inQ.scale, filter.channelQuantisation->scales.data(),
                      filter.as<const std::int8_t>(), biasValues, outZero, outQ.scale, lo, hi);
        setup = xnn_setup_convolution2d_nhwc_qc8(m_op.get(), n, h, w, in.as<const std::int8_t>(), out.as<std::int8_t>(),
                                                 pool);
      } else {
        m_op = create(xnn_create_convolution2d_nhwc_qs8, inZero, inQ.scale, filter.quantisation->scale,
                      filter.as<const std::int8_t>(), biasValues, outZero, outQ.scale, lo, hi);
        setup = xnn_setup_convolution2d_nhwc_qs8(m_op.get(), n, h, w, in.as<const std::int8_t>(), out.as<std::int8_t>(),
                                                 pool);
      }
    } else {
      // The fused activation is done by clamping the output: ReLU6, for one, is a clamp to 0 and
      // 6.
      m_op = create(xnn_create_convolution2d_nhwc_f32, filter.as<const float>(),
                    bias ? bias->as<const float>() : nullptr, m_floatRange.min, m_floatRange.max);
      setup = xnn_setup_convolution2d_nhwc_f32(m_op.get(), n, h, w, in.as<const float>(), out.as<float>(), pool);
    }
    checkXnn(m_site, setup, "set up");
  }

  void run(pthreadpool_t pool) override { runXnn(m_site, m_op, pool); }

 private:
  // uint8: everything per tensor. int8: the filter per tensor or per output channel, with zero
  // points 0; the bias scales are the input scale times the filter's.
  void readQuantisation(const TfLiteTensor& in, const TfLiteTensor& filter, const TfLiteTensor* bias,
                        const TfLiteTensor& out) {
    const Quantisation inQ = m_site.quantisation(in), outQ = m_site.quantisation(out);
    // Holds one scale per output channel in both cases, so the checks below need no second form
    // for a per-tensor filter.
    std::vector<float> filterScales;
    if (filter.channelQuantisation) {
      const ChannelQuantisation& c = *filter.channelQuantisation;
      m_site.expect(m_type == kTfLiteInt8, "takes filters quantised per channel only in int8 models");
      // The output channels are dimension 3 of a depthwise filter and dimension 0 of an ordinary
      // one, and each needs its scale.
      m_site.expect(c.axis == (m_depthwise ? 3 : 0) && c.scales.size() == static_cast<std::size_t>(m_outputChannels),
                    "the filter must be quantised along its output channels");
      for (std::size_t i = 0; i < c.scales.size(); ++i) {
        // isnormal turns away zero, subnormal, infinite and NaN scales; the comparison turns away
        // negative ones.
        m_site.expect(std::isnormal(c.scales[i]) && c.scales[i] > 0, "the filter has an unusable scale");
        m_site.expect(c.zeroPoints[i] == 0, "an int8 filter must have zero points 0");
      }
      filterScales = c.scales;
    } else {
      const Quantisation filterQ = m_site.quantisation(filter);
      m_site.expect(m_type == kTfLiteUInt8 || filterQ.zeroPoint == 0, "an int8 filter must have zero point 0");
      // Repeats the single scale for each channel.
      filterScales.assign(static_cast<std::size_t>(m_outputChannels), filterQ.scale);
    }
    for (std::size_t c = 0; c < filterScales.size(); ++c) {
      // Worked out in double so that float rounding does not eat into the narrow tolerance below.
      const double product = double(inQ.scale) * filterScales[c];
      if (bias) {
        // at() throws if the bias has fewer scales than the filter has channels. A bias without
        // quantisation counts as scale 0, which fails the comparison for any positive product.
        const float biasScale = bias->channelQuantisation ? bias->channelQuantisation->scales.at(c)
                                : bias->quantisation      ? bias->quantisation->scale
                                                          : 0.0f;
        // The int32 bias is added straight to sums of input times filter, so it must share their
        // scale. With 0.5 and 0.02 the product is 0.01, and the bias scale may differ by 1e-7.
        m_site.expect(std::abs(biasScale - product) <= 1e-5 * product,
                      "the bias scale is not the input scale times the filter scale");
      }
      // This ratio turns the int32 sums into output steps: a product of 0.01 and an output scale
      // of 0.1 give 0.1. The limits are 2^-32 and 2^8.
      expectScaleRatio(m_site, product / outQ.scale, 0x1.0p-32, 0x1.0p+8,
                       "input scale times filter scale over output scale");
    }
    // The limits are in the output's quantised units: with scale 0.05 and zero point 10, real 0
    // and 6 become 10 and 130.
    m_valueRange = activationRange(m_site, m_activation, outQ, m_type);
  }

  // Options of either kind into the window and the activation.
  template <class Options>
  void readOptions(const Options* o, const char* kind, std::int32_t height, std::int32_t width) {
    // The generated accessor gives null when the operator carries options of another kind, so this
    // has to precede the first use of `o`.
    m_site.expect(o != nullptr, std::string("has no ") + kind);
    m_window = Window::from(m_site, o->padding(), height, width, o->stride_h(), o->stride_w(), o->dilation_h_factor(),
                            o->dilation_w_factor());
    m_activation = o->fused_activation_function();
  }
  // The two option tables are unrelated types with the same accessor names, hence the template
  // above. Height and width come from the filter, as the options do not hold them.
  void readOptions(std::int32_t height, std::int32_t width) {
    if (m_depthwise)
      readOptions(m_site.op->builtin_options_as_DepthwiseConv2DOptions(), "DepthwiseConv2DOptions", height, width);
    else
      readOptions(m_site.op->builtin_options_as_Conv2DOptions(), "Conv2DOptions", height, width);
  }

  OperatorSite m_site;
  bool m_depthwise;
  TfLiteType m_type = kTfLiteNoType;
  schema::ActivationFunctionType m_activation{};
  Window m_window{};
  // Filled only for float32 models; m_valueRange is its counterpart for the 8-bit ones.
  FloatRange m_floatRange{};
  ValueRange m_valueRange{};
  std::int32_t m_outputChannels = 0;
  // Holds its real value only once prepare() has run.
  std::int32_t m_groups = 1;
  Nhwc m_input{};
  // Empty until plan() creates the operator, and replaced each time plan() runs.
  XnnOperator m_op;
};

}  // namespace

// The constructor does the checking, so an unsupported operator is refused here, before a shape is
// computed or XNNPACK is called.
std::unique_ptr<Operator> makeConvolution(const OperatorSite& site, bool depthwise) {
  return std::make_unique<Convolution>(site, depthwise);
}

}  // namespace wreckroom::tflite
