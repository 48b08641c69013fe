// RESIZE_BILINEAR on XNNPACK (float32, uint8, int8) and RESIZE_NEAREST_NEIGHBOR (any element type):
// a picture of [batch, height, width, channels] to the new height and width of the constant size
// input, with the format's corner alignment and pixel-centre options.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Quantization.h"
#include "Window.h"
#include "Xnn.h"

namespace wreckroom::tflite {
namespace {

// 16777216 pixels over the whole batch, for example one picture of 4096 by 4096, which is still
// accepted.
constexpr double kMaxOutputPixels = 1 << 24;

// Resizes in one of two ways. Bilinear work goes to an XNNPACK operator that plan creates and
// binds to the tensors' data; nearest neighbour uses two index lists that plan computes and run
// follows with plain copies. The target size is read in the constructor, prepare combines it with
// the input's batch and channels, and plan depends on the m_input stored there.
class Resize final : public Operator {
 public:
  Resize(const OperatorSite& site, bool bilinear) : m_site(site), m_bilinear(bilinear) {
    m_site.expectArity(2, 2, 1);
    const TfLiteTensor &in = m_site.input(0), &out = m_site.output(0);
    // Neither way rescales values, so input and output must share type and quantisation.
    m_site.expectSameValues(in, out);
    // Int32 gets past the check above but can only be copied, not interpolated.
    m_site.expect(!bilinear || in.type == kTfLiteFloat32 || is8Bit(in.type),
                  std::string("does not interpolate ") + typeName(in.type));
    const std::vector<std::int32_t> size = m_site.constantInts(m_site.input(1), "new height and width", 2);
    m_site.expect(size[0] > 0 && size[1] > 0, "the new size " + shapeText(size) + " is empty");
    m_height = size[0];
    m_width = size[1];
    // A model without the options table is accepted and keeps both flags false.
    if (bilinear) {
      if (const auto* o = m_site.op->builtin_options_as_ResizeBilinearOptions())
        m_alignCorners = o->align_corners(), m_halfPixelCenters = o->half_pixel_centers();
    } else if (const auto* o = m_site.op->builtin_options_as_ResizeNearestNeighborOptions()) {
      m_alignCorners = o->align_corners(), m_halfPixelCenters = o->half_pixel_centers();
    }
    m_site.expect(!(m_alignCorners && m_halfPixelCenters), "cannot both align corners and centre pixels");
  }

  void prepare() override {
    m_input = nhwc(m_site, m_site.input(0));
    m_site.output(0).dims = {m_input.n, m_height, m_width, m_input.c};
    // XNNPACK keeps several pointers per output pixel.
    m_site.expect(double(m_input.n) * m_height * m_width <= kMaxOutputPixels, "the resized picture is too large");
  }

  void plan(pthreadpool_t pool) override {
    // Only sizes matter here, so nearest neighbour keeps no data pointers and run fetches them
    // afresh.
    if (!m_bilinear) {
      m_rows = sources(m_input.h, m_height);
      m_columns = sources(m_input.w, m_width);
      return;
    }
    const TfLiteTensor& in = m_site.input(0);
    TfLiteTensor& out = m_site.output(0);
    const auto c = static_cast<std::size_t>(m_input.c);
    // The constructor rules out both options together, so the order of these tests decides
    // nothing. With neither set, legacy mode maps pixel i to i * scale without the half-pixel
    // shift that flag value 0 implies.
    const std::uint32_t flags = m_alignCorners       ? XNN_FLAG_ALIGN_CORNERS
                                : m_halfPixelCenters ? 0u
                                                     : XNN_FLAG_TENSORFLOW_LEGACY_MODE;
    const auto n = static_cast<std::size_t>(m_input.n), ih = static_cast<std::size_t>(m_input.h),
               iw = static_cast<std::size_t>(m_input.w), oh = static_cast<std::size_t>(m_height),
               ow = static_cast<std::size_t>(m_width);
    xnn_status setup = xnn_status_success;
    if (in.type == kTfLiteUInt8) {
      m_op = createXnn(m_site, xnn_create_resize_bilinear2d_nhwc_u8, c, c, c, flags);
      setup = xnn_setup_resize_bilinear2d_nhwc_u8(m_op.get(), n, ih, iw, oh, ow, in.as<const std::uint8_t>(),
                                                  out.as<std::uint8_t>(), pool);
    } else if (in.type == kTfLiteInt8) {
      m_op = createXnn(m_site, xnn_create_resize_bilinear2d_nhwc_s8, c, c, c, flags);
      setup = xnn_setup_resize_bilinear2d_nhwc_s8(m_op.get(), n, ih, iw, oh, ow, in.as<const std::int8_t>(),
                                                  out.as<std::int8_t>(), pool);
    } else {
      m_op = createXnn(m_site, xnn_create_resize_bilinear2d_nhwc_f32, c, c, c, flags);
      setup = xnn_setup_resize_bilinear2d_nhwc_f32(m_op.get(), n, ih, iw, oh, ow, in.as<const float>(), out.as<float>(),
                                                   pool);
    }
    checkXnn(m_site, setup, "set up");
  }

  void run(pthreadpool_t pool) override {
    if (m_bilinear) {
      runXnn(m_site, m_op, pool);
      return;
    }
    // Whole pixels are copied as bytes, which makes the copy independent of the element type.
    const std::size_t pixel = static_cast<std::size_t>(m_input.c) * elementSize(m_site.input(0).type);
    const std::byte* in = m_site.input(0).data;
    std::byte* out = m_site.output(0).data;
    for (std::int32_t b = 0; b < m_input.n; ++b)
      for (const std::int32_t y : m_rows) {
        // Skips b whole pictures and y rows. With height 4, width 5 and 3 bytes per pixel, row 2
        // of picture 1 starts at (1 * 4 + 2) * 5 * 3 = 90.
        const std::byte* row = in + (static_cast<std::size_t>(b) * m_input.h + static_cast<std::size_t>(y)) *
                                        static_cast<std::size_t>(m_input.w) * pixel;
        for (const std::int32_t x : m_columns) {
          std::memcpy(out, row + static_cast<std::size_t>(x) * pixel, pixel);
          // The loops visit the output in storage order, so a running pointer is enough.
          out += pixel;
        }
      }
  }

 private:
  // The input row (or column) that each output row shows.
  std::vector<std::int32_t> sources(std::int32_t inSize, std::int32_t outSize) const {
    // From 4 rows to 2, the plain scale is 2 and picks rows 0 and 2; pixel centres pick 1 and 3;
    // aligned corners have scale 3 / 1 and pick 0 and 3. An output of one row uses the plain
    // scale, because aligning would divide by zero.
    const float scale =
        m_alignCorners && outSize > 1 ? float(inSize - 1) / float(outSize - 1) : float(inSize) / float(outSize);
    const float offset = m_halfPixelCenters ? 0.5f : 0.0f;
    std::vector<std::int32_t> index;
    for (std::int32_t i = 0; i < outSize; ++i) {
      const float at = (float(i) + offset) * scale;
      // Aligned corners round to the nearest row, so 4 rows to 3 gives positions 0, 1.5, 3 and
      // rows 0, 2, 3. The other modes truncate, which is rounding down as positions are not
      // negative.
      std::int32_t source = m_alignCorners ? static_cast<std::int32_t>(std::round(at)) : static_cast<std::int32_t>(at);
      // Keeps float rounding from producing an index past the last row.
      index.push_back(std::clamp(source, 0, inSize - 1));
    }
    return index;
  }

  OperatorSite m_site;
  bool m_bilinear;
  bool m_alignCorners = false, m_halfPixelCenters = false;
  std::int32_t m_height = 0, m_width = 0;
  Nhwc m_input{};
  // One entry for each output row and column, holding input positions.
  std::vector<std::int32_t> m_rows, m_columns;  // nearest neighbour
  XnnOperator m_op;                             // bilinear
};

}  // namespace

// The flag chooses between interpolation and nearest neighbour for the operator's whole life.
std::unique_ptr<Operator> makeResize(const OperatorSite& site, bool bilinear) {
  return std::make_unique<Resize>(site, bilinear);
}

}  // namespace wreckroom::tflite
