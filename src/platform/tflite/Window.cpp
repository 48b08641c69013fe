/*
 * Turns the sizes, strides and dilations of an NHWC operator into a checked Window and works out
 * its output shape. The input shape comes from nhwc and the options go through Window::from, so
 * output can divide by the strides and multiply sizes that are known to be positive. A Window
 * filled in by hand skips those checks.
 */
#include "Window.h"

#include <xnnpack.h>

namespace wreckroom::tflite {
namespace {

// Output positions times window cells: what XNNPACK's indirection buffers grow with.
constexpr double kMaxWindowWork = 1 << 25;

// Output positions along one axis, in 64 bits so that (window - 1) * dilation cannot overflow.
// Input 5, window 3, stride 2 gives (5 + 1) / 2 = 3 for SAME and (5 - 3 + 2) / 2 = 2 for VALID. A
// VALID span wider than the input gives zero or less, which output refuses.
std::int64_t extent(std::int64_t input, std::int64_t window, std::int64_t stride, std::int64_t dilation, bool same) {
  const std::int64_t span = (window - 1) * dilation + 1;
  return same ? (input + stride - 1) / stride : (input - span + stride) / stride;
}

}  // namespace

Nhwc nhwc(const OperatorSite& site, const TfLiteTensor& tensor) {
  site.expect(tensor.dims.size() == 4, "tensor '" + tensor.name + "' must have 4 dimensions, it has shape " +
                                           shapeText(tensor.dims));
  for (const std::int32_t d : tensor.dims)
    site.expect(d > 0, "tensor '" + tensor.name + "' has an empty dimension: " + shapeText(tensor.dims));
  return {tensor.dims[0], tensor.dims[1], tensor.dims[2], tensor.dims[3]};
}

Window Window::from(const OperatorSite& site, schema::Padding padding, std::int32_t height, std::int32_t width,
                    std::int32_t strideH, std::int32_t strideW, std::int32_t dilationH, std::int32_t dilationW) {
  site.expect(padding == schema::Padding::SAME || padding == schema::Padding::VALID, "unknown padding");
  site.expect(height > 0 && width > 0, "the window is empty");
  site.expect(strideH > 0 && strideW > 0, "strides must be positive");
  site.expect(dilationH > 0 && dilationW > 0, "dilations must be positive");
  return {height, width, strideH, strideW, dilationH, dilationW, padding == schema::Padding::SAME};
}

Nhwc Window::output(const OperatorSite& site, const Nhwc& input, std::int32_t channels) const {
  const std::int64_t h = extent(input.h, height, strideH, dilationH, same);
  const std::int64_t w = extent(input.w, width, strideW, dilationW, same);
  site.expect(h > 0 && w > 0, "the window is larger than the input");
  // Multiplied as double, since the integer product could overflow before the comparison. Channels
  // and dilation do not count towards it.
  site.expect(double(input.n) * double(h) * double(w) * height * width <= kMaxWindowWork, "the operator is too large to run");
  return {input.n, static_cast<std::int32_t>(h), static_cast<std::int32_t>(w), channels};
}

std::uint32_t Window::xnnFlags() const { return same ? XNN_FLAG_TENSORFLOW_SAME_PADDING : 0; }

}  // namespace wreckroom::tflite
