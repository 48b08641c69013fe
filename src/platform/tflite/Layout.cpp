// Operators that move values: CONCATENATION (requantising 8-bit inputs whose scale differs from the
// output's), RESHAPE, PAD and STRIDED_SLICE.
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "Quantization.h"
#include "Xnn.h"

namespace wreckroom::tflite {
namespace {

// The output is built as m_outer rounds, each taking one chunk from every input in order. Joining
// [2, 3] and [2, 5] on axis 1 gives 2 rounds of 3 and then 5 elements.
class Concatenation final : public Operator {
 public:
  explicit Concatenation(const OperatorSite& site) : m_site(site) {
    m_site.expectArity(1, site.inputs.size(), 1);
    const TfLiteTensor& out = m_site.output(0);
    m_site.expect(out.type == kTfLiteFloat32 || is8Bit(out.type),
                  std::string("does not run output ") + typeName(out.type));
    // Without options the axis is 0 and no activation is assumed.
    const auto* o = m_site.op->builtin_options_as_ConcatenationOptions();
    m_axis = o ? o->axis() : 0;
    m_site.expect(!o || o->fused_activation_function() == schema::ActivationFunctionType::NONE,
                  "does not take a fused activation");
    // The arity check above requires only the first input, so a left-out later one has to be
    // caught here before it is dereferenced.
    for (const TfLiteTensor* in : m_site.inputs) {
      m_site.expect(in != nullptr, "an input is missing");
      m_site.expect(in->type == out.type,
                    std::string("does not join input ") + typeName(in->type) + " into output " + typeName(out.type));
      std::optional<ByteTable> table;
      if (is8Bit(out.type)) {
        // Equal scale and zero point mean equal bytes, so the table stays empty and run copies.
        // Otherwise the identity function leaves just the change of grid: with zero points of 0,
        // byte 10 at scale 0.5 is 5.0 and becomes 20 at scale 0.25.
        const Quantisation qi = m_site.quantisation(*in), qo = m_site.quantisation(out);
        if (qi.scale != qo.scale || qi.zeroPoint != qo.zeroPoint)
          table = byteTable(in->type, qi, out.type, qo, [](double x) { return x; });
      }
      // Pushed even when empty, so that m_tables[i] belongs to inputs[i].
      m_tables.push_back(table);
    }
  }

  void prepare() override {
    const Shape& first = m_site.input(0).dims;
    const auto rank = static_cast<std::int32_t>(first.size());
    m_site.expect(rank > 0, "cannot join scalars");
    // A negative axis counts from the end: -1 with rank 4 is axis 3. The written value is kept in
    // m_axis because the rank is read afresh at each prepare.
    const std::int32_t axis = m_axis < 0 ? m_axis + rank : m_axis;
    m_site.expect(axis >= 0 && axis < rank, "axis " + std::to_string(m_axis) + " is outside " + shapeText(first));
    Shape out = first;
    // Summed in 64 bits so that a total beyond int32 is seen by the check below instead of
    // wrapping.
    std::int64_t joined = 0;
    for (const TfLiteTensor* in : m_site.inputs) {
      m_site.expect(in->dims.size() == first.size(), "inputs of different ranks");
      for (std::int32_t d = 0; d < rank; ++d)
        m_site.expect(
            d == axis || in->dims[static_cast<std::size_t>(d)] == first[static_cast<std::size_t>(d)],
            "cannot join " + shapeText(first) + " and " + shapeText(in->dims) + " on axis " + std::to_string(axis));
      joined += in->dims[static_cast<std::size_t>(axis)];
    }
    m_site.expect(joined <= std::numeric_limits<std::int32_t>::max(), "the joined axis is too long");
    out[static_cast<std::size_t>(axis)] = static_cast<std::int32_t>(joined);
    m_site.output(0).dims = out;
    // The product of the sizes before the axis; for axis 0 it stays 1 and whole inputs follow one
    // another. It restarts at 1 because prepare runs again after a resize.
    m_outer = 1;
    for (std::int32_t d = 0; d < axis; ++d) m_outer *= static_cast<std::size_t>(first[static_cast<std::size_t>(d)]);
  }

  void plan(pthreadpool_t) override {
    // Planning can happen repeatedly, so old chunks go first. A float32 input of [2, 3] joined on
    // axis 1 has 24 bytes and 2 rounds, hence chunks of 12. When a size before the axis is 0,
    // m_outer is 0 and the division is skipped.
    m_chunks.clear();
    for (const TfLiteTensor* in : m_site.inputs) m_chunks.push_back(m_outer ? in->bytes / m_outer : 0);
  }

  void run(pthreadpool_t) override {
    std::byte* dst = m_site.output(0).data;
    for (std::size_t o = 0; o < m_outer; ++o)
      for (std::size_t i = 0; i < m_site.inputs.size(); ++i) {
        // The source position is worked out from the round, while dst just moves forward through
        // the output.
        const std::byte* src = m_site.inputs[i]->data + o * m_chunks[i];
        // The table is indexed by the raw byte as unsigned, for int8 too: -1 is entry 255. One
        // byte in gives one byte out, so dst advances by the same chunk size on both paths.
        if (m_tables[i]) {
          const ByteTable& table = *m_tables[i];
          for (std::size_t k = 0; k < m_chunks[i]; ++k)
            dst[k] = static_cast<std::byte>(table[static_cast<std::uint8_t>(src[k])]);
        } else {
          std::memcpy(dst, src, m_chunks[i]);
        }
        dst += m_chunks[i];
      }
  }

 private:
  OperatorSite m_site;
  std::int32_t m_axis = 0;
  // One entry per input, empty where the bytes can be copied unchanged.
  std::vector<std::optional<ByteTable>> m_tables;
  std::size_t m_outer = 1;
  std::vector<std::size_t> m_chunks;  // bytes of each input per outer index
};

// The elements keep their order and bytes; only the dimensions change. The wanted shape is fixed
// at construction, and an open size of -1 is worked out in prepare, once the input's shape is
// known.
class Reshape final : public Operator {
 public:
  explicit Reshape(const OperatorSite& site) : m_site(site) {
    m_site.expectArity(1, 2, 1);
    const TfLiteTensor &in = m_site.input(0), &out = m_site.output(0);
    m_site.expect(in.type == out.type,
                  std::string("does not turn ") + typeName(in.type) + " into " + typeName(out.type));
    // A one-dimensional int32 shape tensor wins over the shape in the options. With neither,
    // m_shape stays empty, which is a scalar and fits only an input of one element.
    const TfLiteTensor* shape = m_site.inputs.size() > 1 ? m_site.inputs[1] : nullptr;
    if (shape && shape->dims.size() == 1 && shape->type == kTfLiteInt32) {
      // The values are read right here, at construction, so they cannot come from another
      // operator's output.
      m_site.expect(shape->constant, "needs its shape in the file");
      m_shape.assign(shape->as<const std::int32_t>(), shape->as<const std::int32_t>() + shape->elementCount());
    } else if (const auto* o = m_site.op->builtin_options_as_ReshapeOptions(); o && o->new_shape()) {
      m_shape.assign(o->new_shape()->begin(), o->new_shape()->end());
      if (m_shape == Shape{0}) m_shape.clear();  // older files write a scalar's shape as [0]
    }
    // Counts the open sizes. Two of them would have no single answer: 12 elements fit [-1, -1] as
    // 3 by 4 or as 2 by 6.
    int stretch = 0;
    for (const std::int32_t d : m_shape) {
      m_site.expect(d >= -1, "shape " + shapeText(m_shape) + " has a negative size");
      stretch += d == -1;
    }
    m_site.expect(stretch <= 1, "shape " + shapeText(m_shape) + " leaves more than one size open");
  }

  // For an input of [2, 3, 4] and the shape [-1, 6], the known sizes give 6, the open one becomes
  // 24 / 6 = 4, and known ends at 24, equal to the input's count.
  void prepare() override {
    const std::size_t count = m_site.input(0).elementCount();
    Shape out = m_shape;
    Shape fixed = m_shape;
    // Each -1 becomes 1 so that it does not affect the product of the known sizes.
    std::replace(fixed.begin(), fixed.end(), -1, 1);
    const std::optional<std::size_t> fixedCount = elementCount(fixed, std::numeric_limits<std::int32_t>::max());
    m_site.expect(fixedCount.has_value(), "shape " + shapeText(m_shape) + " is too large");
    std::size_t known = *fixedCount;
    for (std::int32_t& d : out)
      if (d == -1) {
        // Testing known > 0 first keeps the remainder from dividing by zero; it also refuses [-1,
        // 0], where no open size could be determined.
        m_site.expect(known > 0 && count % known == 0 && count / known <= std::numeric_limits<std::int32_t>::max(),
                      "cannot fit " + shapeText(m_site.input(0).dims) + " into " + shapeText(m_shape));
        d = static_cast<std::int32_t>(count / known);
        known *= static_cast<std::size_t>(d);
      }
    // Catches shapes without an open size as well, and run depends on it: equal counts of one type
    // let it copy the input's bytes straight into the output.
    m_site.expect(known == count, "cannot fit " + shapeText(m_site.input(0).dims) + " into " + shapeText(m_shape));
    m_site.output(0).dims = out;
  }

  void plan(pthreadpool_t) override {}

  void run(pthreadpool_t) override { std::memcpy(m_site.output(0).data, m_site.input(0).data, m_site.input(0).bytes); }

 private:
  OperatorSite m_site;
  Shape m_shape;
};

// Constant padding: zero, or the zero point of an 8-bit tensor.
class Pad final : public Operator {
 public:
  explicit Pad(const OperatorSite& site) : m_site(site) {
    m_site.expectArity(2, 2, 1);
    const TfLiteTensor &in = m_site.input(0), &out = m_site.output(0);
    m_site.expectSameValues(in, out);
    // Padding is done by an XNNPACK operator for 1-byte or for 4-byte elements, so other widths
    // have no path in plan.
    m_site.expect(elementSize(in.type) == 1 || elementSize(in.type) == 4,
                  "does not pad " + std::string(typeName(in.type)));
    m_paddings = m_site.constantInts(m_site.input(1), "paddings");
    // This layout puts the amounts for dimension d at 2 * d (before) and 2 * d + 1 (after) in the
    // flat list.
    m_site.expect(m_site.input(1).dims.size() == 2 && m_site.input(1).dims[1] == 2,
                  "needs its paddings as [dimensions, 2], they are " + shapeText(m_site.input(1).dims));
    for (const std::int32_t p : m_paddings) m_site.expect(p >= 0, "cannot pad by a negative amount");
    // Going through uint8 keeps just the zero point's byte: -128 is stored as 128, without sign
    // bits above it. Other types keep the value 0.
    if (is8Bit(in.type)) m_value = static_cast<std::uint32_t>(static_cast<std::uint8_t>(in.quantisation->zeroPoint));
  }

  void prepare() override {
    const Shape& in = m_site.input(0).dims;
    m_site.expect(m_paddings.size() == 2 * in.size(), "has paddings for " + std::to_string(m_paddings.size() / 2) +
                                                          " dimensions, the input " + shapeText(in) + " has " +
                                                          std::to_string(in.size()));
    m_site.expect(in.size() >= 1 && in.size() <= XNN_MAX_TENSOR_DIMS,
                  "takes 1 to " + std::to_string(XNN_MAX_TENSOR_DIMS) + " dimensions");
    Shape out = in;
    for (std::size_t d = 0; d < in.size(); ++d) {
      // Added in 64 bits so that the limit can be checked before narrowing. Size 5 with 1 before
      // and 2 after gives 8.
      const std::int64_t size = std::int64_t{in[d]} + m_paddings[2 * d] + m_paddings[2 * d + 1];
      m_site.expect(size <= std::numeric_limits<std::int32_t>::max(), "the padded shape is too large");
      out[d] = static_cast<std::int32_t>(size);
    }
    m_site.output(0).dims = out;
  }

  void plan(pthreadpool_t pool) override {
    const TfLiteTensor& in = m_site.input(0);
    TfLiteTensor& out = m_site.output(0);
    // An input without elements can still give a filled output: [0] padded by 2 and 1 has 3
    // elements. XNNPACK is left out of that case and run writes the padding itself.
    m_empty = in.elementCount() == 0;
    if (m_empty) return;
    const std::vector<std::size_t> shape(in.dims.begin(), in.dims.end());
    std::vector<std::size_t> before, after;
    for (std::size_t d = 0; d < shape.size(); ++d) {
      before.push_back(static_cast<std::size_t>(m_paddings[2 * d]));
      after.push_back(static_cast<std::size_t>(m_paddings[2 * d + 1]));
    }
    xnn_status setup = xnn_status_success;
    if (elementSize(in.type) == 1) {
      const std::uint8_t value = static_cast<std::uint8_t>(m_value);
      m_op = createXnn(m_site, xnn_create_constant_pad_nd_x8, static_cast<const void*>(&value), 0u);
      // The setup takes the data pointers of both tensors, so plan has to follow whenever their
      // storage is allocated anew.
      setup = xnn_setup_constant_pad_nd_x8(m_op.get(), shape.size(), shape.data(), before.data(), after.data(), in.data,
                                           out.data, pool);
    } else {
      // Elements of 4 bytes are moved as raw bits whatever their type; the padding's bits are all
      // 0, which is also 0.0 in float32.
      m_op = createXnn(m_site, xnn_create_constant_pad_nd_x32, static_cast<const void*>(&m_value), 0u);
      setup = xnn_setup_constant_pad_nd_x32(m_op.get(), shape.size(), shape.data(), before.data(), after.data(),
                                            in.data, out.data, pool);
    }
    checkXnn(m_site, setup, "set up");
  }

  void run(pthreadpool_t pool) override {
    // Tested before m_op is used, since plan returned without setting it up for these shapes.
    if (m_empty) {
      std::byte* out = m_site.output(0).data;
      const std::size_t size = elementSize(m_site.output(0).type);
      for (std::size_t i = 0; i < m_site.output(0).elementCount(); ++i) std::memcpy(out + i * size, &m_value, size);
      return;
    }
    runXnn(m_site, m_op, pool);
  }

 private:
  OperatorSite m_site;
  std::vector<std::int32_t> m_paddings;  // before and after, per dimension
  std::uint32_t m_value = 0;             // the padding's bytes
  // Set by plan for run to choose its path.
  bool m_empty = false;
  XnnOperator m_op;
};

// Every stride-th element from begin to end in each dimension, with the format's masks for an
// open begin or end and for dropping a dimension of one element.
class StridedSlice final : public Operator {
 public:
  explicit StridedSlice(const OperatorSite& site) : m_site(site) {
    m_site.expectArity(4, 4, 1);
    const TfLiteTensor &in = m_site.input(0), &out = m_site.output(0);
    m_site.expectSameValues(in, out);
    // The number of begin indices fixes the rank that the end indices and strides must match;
    // prepare later compares it with the input's.
    m_begin = m_site.constantInts(m_site.input(1), "begin indices");
    const auto rank = static_cast<std::int64_t>(m_begin.size());
    m_end = m_site.constantInts(m_site.input(2), "end indices", rank);
    m_strides = m_site.constantInts(m_site.input(3), "strides", rank);
    // The element count in axis() divides by the stride's size, so 0 must not get that far.
    for (const std::int32_t s : m_strides) m_site.expect(s != 0, "a stride is 0");
    const auto* o = m_site.op->builtin_options_as_StridedSliceOptions();
    if (o) {
      m_site.expect(o->ellipsis_mask() == 0 && o->new_axis_mask() == 0,
                    "takes no ellipsis or new axis masks in this runtime");
      m_site.expect(!o->offset(), "takes no offset ends in this runtime");
      // Bit d of each mask stands for dimension d. Without options all three stay 0 and the
      // indices count as written.
      m_beginMask = o->begin_mask();
      m_endMask = o->end_mask();
      m_shrinkMask = o->shrink_axis_mask();
    }
  }

  void prepare() override {
    const Shape& in = m_site.input(0).dims;
    m_site.expect(in.size() == m_begin.size(), "has indices for " + std::to_string(m_begin.size()) +
                                                   " dimensions, the input " + shapeText(in) + " has " +
                                                   std::to_string(in.size()));
    m_axes.clear();
    Shape out;
    for (std::size_t d = 0; d < in.size(); ++d) {
      const Axis a = axis(d, in[d]);
      // A dropped dimension keeps its axis with a count of 1, because copy walks every input
      // dimension; it is missing only from the output's shape.
      m_axes.push_back(a);
      if (!(m_shrinkMask >> d & 1)) out.push_back(a.count);
    }
    m_site.output(0).dims = out;
    m_strideBytes.assign(in.size(), elementSize(m_site.input(0).type));
    // Filled from the last dimension backwards, each from the one after it: float32 of [2, 3, 4]
    // gives 48, 16 and 4 bytes.
    for (std::size_t d = in.size(); d-- > 1;) m_strideBytes[d - 1] = m_strideBytes[d] * static_cast<std::size_t>(in[d]);
  }

  void plan(pthreadpool_t) override {}

  void run(pthreadpool_t) override {
    std::byte* out = m_site.output(0).data;
    // A scalar has no axes, and copy would read m_axes[0], so it is handled apart.
    if (m_axes.empty())
      std::memcpy(out, m_site.input(0).data, m_site.input(0).bytes);  // a scalar
    else if (m_site.output(0).elementCount() > 0)
      copy(0, m_site.input(0).data, out);
  }

 private:
  // The first index taken, the signed distance to the next one, and how many are taken.
  struct Axis {
    std::int32_t start, step, count;
  };

  // Size 5 with begin 1, end -1 and stride 2 stops at 4: the span of 3 rounds up to 2 elements,
  // indices 1 and 3. With both ends open and stride -2 it runs from 4 to -1: span 5, 3 elements,
  // indices 4, 2 and 0.
  Axis axis(std::size_t d, std::int32_t size) const {
    // In 64 bits, adding the size or negating the smallest int32 stride cannot overflow.
    const std::int64_t n = size, stride = m_strides[d];
    // Negative indices count from the end, then are clamped. Going forward the limit n is one past
    // the last element; going backward -1 is one before the first. Index 9 in size 5 becomes 5
    // forward and 4 backward.
    const auto clampIndex = [&](std::int64_t i) {
      if (i < 0) i += n;
      return stride > 0 ? std::clamp<std::int64_t>(i, 0, n) : std::clamp<std::int64_t>(i, -1, n - 1);
    };
    std::int64_t start = m_beginMask >> d & 1 ? (stride > 0 ? 0 : n - 1) : clampIndex(m_begin[d]);
    std::int64_t stop = m_endMask >> d & 1 ? (stride > 0 ? n : -1) : clampIndex(m_end[d]);
    // A dropped dimension takes the single element at begin, whatever its end, stride and masks.
    // The index is checked rather than clamped, so one outside the input is refused instead of
    // silently picking a neighbour.
    if (m_shrinkMask >> d & 1) {
      start = m_begin[d] < 0 ? m_begin[d] + n : m_begin[d];
      m_site.expect(start >= 0 && start < n, "drops dimension " + std::to_string(d) + " at index " +
                                                 std::to_string(m_begin[d]) + ", outside its " + std::to_string(n));
      return {static_cast<std::int32_t>(start), 1, 1};
    }
    const std::int64_t span = stride > 0 ? stop - start : start - stop;
    const std::int64_t step = stride > 0 ? stride : -stride;
    // Rounds up, so a last partial step still yields its element; an end at or before the start,
    // in the stride's direction, yields none.
    const std::int64_t count = span <= 0 ? 0 : (span + step - 1) / step;
    return {static_cast<std::int32_t>(start), static_cast<std::int32_t>(stride), static_cast<std::int32_t>(count)};
  }

  // Copies the selected elements of dimension d and those after it; returns the end of the output.
  std::byte* copy(std::size_t d, const std::byte* in, std::byte* out) const {
    const Axis& a = m_axes[d];
    const auto stride = static_cast<std::ptrdiff_t>(m_strideBytes[d]);
    for (std::int32_t i = 0; i < a.count; ++i) {
      // The offset is computed signed because a negative step walks back through the input: start
      // 4 and step -2 give index 2 for i = 1.
      const std::byte* from = in + (static_cast<std::ptrdiff_t>(a.start) + std::ptrdiff_t{i} * a.step) * stride;
      if (d + 1 == m_axes.size()) {
        // In the last dimension the stride is the size of one element, so elements are copied one
        // by one.
        std::memcpy(out, from, m_strideBytes[d]);
        out += m_strideBytes[d];
      } else {
        // The returned position lets the next round continue where the inner dimensions stopped
        // writing.
        out = copy(d + 1, from, out);
      }
    }
    return out;
  }

  OperatorSite m_site;
  std::vector<std::int32_t> m_begin, m_end, m_strides;
  std::int32_t m_beginMask = 0, m_endMask = 0, m_shrinkMask = 0;
  // One per input dimension, dropped ones included; rebuilt by prepare.
  std::vector<Axis> m_axes;
  std::vector<std::size_t> m_strideBytes;  // bytes between neighbours in each dimension of the input
};

}  // namespace

std::unique_ptr<Operator> makeConcatenation(const OperatorSite& site) { return std::make_unique<Concatenation>(site); }
std::unique_ptr<Operator> makeReshape(const OperatorSite& site) { return std::make_unique<Reshape>(site); }
std::unique_ptr<Operator> makePad(const OperatorSite& site) { return std::make_unique<Pad>(site); }
std::unique_ptr<Operator> makeStridedSlice(const OperatorSite& site) { return std::make_unique<StridedSlice>(site); }

}  // namespace wreckroom::tflite
