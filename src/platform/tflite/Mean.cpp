// MEAN over the dimensions of a constant axis list, keeping them as 1 or dropping them: float32, or
// 8-bit values averaged as real values and quantised to the output's grid.
#include <algorithm>

#include "Quantization.h"

namespace wreckroom::tflite {
namespace {

// A single pass over the input adds each element to the sum of its output cell; the sums are then
// divided by the number of elements per cell.
class Mean final : public Operator {
 public:
  explicit Mean(const OperatorSite& site) : m_site(site) {
    m_site.expectArity(2, 2, 1);
    const TfLiteTensor &in = m_site.input(0), &out = m_site.output(0);
    m_site.expectOneType({&in, &out});
    // Called for the checks alone; run later dereferences the output's quantisation without
    // testing it.
    if (is8Bit(in.type)) m_site.quantisation(in), m_site.quantisation(out);
    m_axes = m_site.constantInts(m_site.input(1), "axes");
    const auto* o = m_site.op->builtin_options_as_ReducerOptions();
    m_keepDims = o && o->keep_dims();
  }

  void prepare() override {
    const Shape& in = m_site.input(0).dims;
    const auto rank = static_cast<std::int32_t>(in.size());
    m_reduced.assign(in.size(), false);
    for (const std::int32_t a : m_axes) {
      m_site.expect(a >= -rank && a < rank, "axis " + std::to_string(a) + " is outside " + shapeText(in));
      // Marking a flag makes duplicates harmless: for rank 2, axes 1 and -1 both mark dimension 1,
      // which is reduced once.
      m_reduced[static_cast<std::size_t>(a < 0 ? a + rank : a)] = true;
    }
    Shape out;
    for (std::size_t d = 0; d < in.size(); ++d)
      if (!m_reduced[d])
        out.push_back(in[d]);
      else if (m_keepDims)
        out.push_back(1);
    m_site.output(0).dims = out;
    // Where each input element adds up: the output index, as strides over the input's dimensions.
    m_outputStride.assign(in.size(), 0);
    // Reduced dimensions keep stride 0, so steps along them stay in the same cell. For [2, 3, 4]
    // over axis 1 the strides are 4, 0 and 1.
    std::size_t stride = 1;
    for (std::size_t d = in.size(); d-- > 0;)
      if (!m_reduced[d]) {
        m_outputStride[d] = stride;
        stride *= static_cast<std::size_t>(in[d]);
      }
  }

  void plan(pthreadpool_t) override { m_sums.assign(m_site.output(0).elementCount(), 0.0); }

  void run(pthreadpool_t) override {
    const TfLiteTensor &in = m_site.input(0), &out = m_site.output(0);
    // The sums persist between runs and must start from 0 each time.
    std::fill(m_sums.begin(), m_sums.end(), 0.0);
    const std::size_t count = in.elementCount();
    std::vector<std::int32_t> at(in.dims.size(), 0);
    std::size_t target = 0;
    for (std::size_t i = 0; i < count; ++i) {
      m_sums[target] += realValue(in, i);
      // The next index, dimension by dimension from the last.
      for (std::size_t d = in.dims.size(); d-- > 0;) {
        // Steps ahead, and on overflow takes back the whole dimension and carries to the one
        // before. For [2, 3] over axis 0, target goes 0, 1, 2, then 3 - 3 = 0 for the second row.
        target += m_outputStride[d];
        if (++at[d] < in.dims[d]) break;
        target -= m_outputStride[d] * static_cast<std::size_t>(at[d]);
        at[d] = 0;
      }
    }
    // Each cell collects equally many elements: 24 inputs and 8 sums give 3. An empty input
    // divides by 1, so its means are 0.
    const double cells = m_sums.empty() || count == 0 ? 1.0 : double(count) / double(m_sums.size());
    for (std::size_t o = 0; o < m_sums.size(); ++o) {
      const double mean = m_sums[o] / cells;
      // An 8-bit result is stored as its raw byte, so one path serves int8 and uint8: -3 is
      // written as 253.
      if (out.type == kTfLiteFloat32)
        out.as<float>()[o] = static_cast<float>(mean);
      else
        out.as<std::uint8_t>()[o] = static_cast<std::uint8_t>(quantise(mean, *out.quantisation, out.type));
    }
  }

 private:
  OperatorSite m_site;
  std::vector<std::int32_t> m_axes;
  bool m_keepDims = false;
  std::vector<bool> m_reduced;
  std::vector<std::size_t> m_outputStride;
  std::vector<double> m_sums;
};

}  // namespace

std::unique_ptr<Operator> makeMean(const OperatorSite& site) { return std::make_unique<Mean>(site); }

}  // namespace wreckroom::tflite
