// Operators that move bytes: CONCATENATION (requantising uint8 inputs whose scale differs from the
// output's) and RESHAPE.
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "Quantization.h"

namespace wreckroom::tflite {
namespace {

class Concatenation final : public Operator {
 public:
  explicit Concatenation(const OperatorSite& site) : m_site(site) {
    m_site.expectArity(1, site.inputs.size(), 1);
    const TfLiteTensor& out = m_site.output(0);
    m_site.expect(out.type == kTfLiteFloat32 || out.type == kTfLiteUInt8,
                  std::string("does not run output ") + typeName(out.type));
    const auto* o = m_site.op->builtin_options_as_ConcatenationOptions();
    m_axis = o ? o->axis() : 0;
    m_site.expect(!o || o->fused_activation_function() == schema::ActivationFunctionType::NONE,
                  "does not take a fused activation");
    for (const TfLiteTensor* in : m_site.inputs) {
      m_site.expect(in != nullptr, "an input is missing");
      m_site.expect(in->type == out.type, std::string("does not join input ") + typeName(in->type) + " into output " +
                                              typeName(out.type));
      std::optional<ByteTable> table;
      if (out.type == kTfLiteUInt8) {
        const Quantisation qi = m_site.quantisation(*in), qo = m_site.quantisation(out);
        if (qi.scale != qo.scale || qi.zeroPoint != qo.zeroPoint) table = byteTable(qi, qo, [](double x) { return x; });
      }
      m_tables.push_back(table);
    }
  }

  void prepare() override {
    const Shape& first = m_site.input(0).dims;
    const auto rank = static_cast<std::int32_t>(first.size());
    m_site.expect(rank > 0, "cannot join scalars");
    const std::int32_t axis = m_axis < 0 ? m_axis + rank : m_axis;
    m_site.expect(axis >= 0 && axis < rank, "axis " + std::to_string(m_axis) + " is outside " + shapeText(first));
    Shape out = first;
    std::int64_t joined = 0;
    for (const TfLiteTensor* in : m_site.inputs) {
      m_site.expect(in->dims.size() == first.size(), "inputs of different ranks");
      for (std::int32_t d = 0; d < rank; ++d)
        m_site.expect(d == axis || in->dims[static_cast<std::size_t>(d)] == first[static_cast<std::size_t>(d)],
                      "cannot join " + shapeText(first) + " and " + shapeText(in->dims) + " on axis " +
                          std::to_string(axis));
      joined += in->dims[static_cast<std::size_t>(axis)];
    }
    m_site.expect(joined <= std::numeric_limits<std::int32_t>::max(), "the joined axis is too long");
    out[static_cast<std::size_t>(axis)] = static_cast<std::int32_t>(joined);
    m_site.output(0).dims = out;
    m_outer = 1;
    for (std::int32_t d = 0; d < axis; ++d) m_outer *= static_cast<std::size_t>(first[static_cast<std::size_t>(d)]);
  }

  void plan(pthreadpool_t) override {
    m_chunks.clear();
    for (const TfLiteTensor* in : m_site.inputs) m_chunks.push_back(m_outer ? in->bytes / m_outer : 0);
  }

  void run(pthreadpool_t) override {
    std::byte* dst = m_site.output(0).data;
    for (std::size_t o = 0; o < m_outer; ++o)
      for (std::size_t i = 0; i < m_site.inputs.size(); ++i) {
        const std::byte* src = m_site.inputs[i]->data + o * m_chunks[i];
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
  std::vector<std::optional<ByteTable>> m_tables;
  std::size_t m_outer = 1;
  std::vector<std::size_t> m_chunks;  // bytes of each input per outer index
};

class Reshape final : public Operator {
 public:
  explicit Reshape(const OperatorSite& site) : m_site(site) {
    m_site.expectArity(1, 2, 1);
    const TfLiteTensor &in = m_site.input(0), &out = m_site.output(0);
    m_site.expect(in.type == out.type, std::string("does not turn ") + typeName(in.type) + " into " + typeName(out.type));
    const TfLiteTensor* shape = m_site.inputs.size() > 1 ? m_site.inputs[1] : nullptr;
    if (shape && shape->dims.size() == 1 && shape->type == kTfLiteInt32) {
      m_site.expect(shape->constant, "needs its shape in the file");
      m_shape.assign(shape->as<const std::int32_t>(), shape->as<const std::int32_t>() + shape->elementCount());
    } else if (const auto* o = m_site.op->builtin_options_as_ReshapeOptions(); o && o->new_shape()) {
      m_shape.assign(o->new_shape()->begin(), o->new_shape()->end());
      if (m_shape == Shape{0}) m_shape.clear();  // older files write a scalar's shape as [0]
    }
    int stretch = 0;
    for (const std::int32_t d : m_shape) {
      m_site.expect(d >= -1, "shape " + shapeText(m_shape) + " has a negative size");
      stretch += d == -1;
    }
    m_site.expect(stretch <= 1, "shape " + shapeText(m_shape) + " leaves more than one size open");
  }

  void prepare() override {
    const std::size_t count = m_site.input(0).elementCount();
    Shape out = m_shape;
    Shape fixed = m_shape;
    std::replace(fixed.begin(), fixed.end(), -1, 1);
    const std::optional<std::size_t> fixedCount = elementCount(fixed, std::numeric_limits<std::int32_t>::max());
    m_site.expect(fixedCount.has_value(), "shape " + shapeText(m_shape) + " is too large");
    std::size_t known = *fixedCount;
    for (std::int32_t& d : out)
      if (d == -1) {
        m_site.expect(known > 0 && count % known == 0 && count / known <= std::numeric_limits<std::int32_t>::max(),
                      "cannot fit " + shapeText(m_site.input(0).dims) + " into " + shapeText(m_shape));
        d = static_cast<std::int32_t>(count / known);
        known *= static_cast<std::size_t>(d);
      }
    m_site.expect(known == count, "cannot fit " + shapeText(m_site.input(0).dims) + " into " + shapeText(m_shape));
    m_site.output(0).dims = out;
  }

  void plan(pthreadpool_t) override {}

  void run(pthreadpool_t) override {
    std::memcpy(m_site.output(0).data, m_site.input(0).data, m_site.input(0).bytes);
  }

 private:
  OperatorSite m_site;
  Shape m_shape;
};

}  // namespace

std::unique_ptr<Operator> makeConcatenation(const OperatorSite& site) { return std::make_unique<Concatenation>(site); }
std::unique_ptr<Operator> makeReshape(const OperatorSite& site) { return std::make_unique<Reshape>(site); }

}  // namespace wreckroom::tflite
