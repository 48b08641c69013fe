#include "Quantization.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wreckroom::tflite {

FloatRange activationRange(const OperatorSite& site, schema::ActivationFunctionType activation) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  switch (activation) {
    case schema::ActivationFunctionType::NONE: return {-inf, inf};
    case schema::ActivationFunctionType::RELU: return {0.0f, inf};
    case schema::ActivationFunctionType::RELU_N1_TO_1: return {-1.0f, 1.0f};
    case schema::ActivationFunctionType::RELU6: return {0.0f, 6.0f};
    default: break;
  }
  site.refuse(std::string("fused activation ") + schema::EnumNameActivationFunctionType(activation) +
              " is not supported");
}

void expectScaleRatio(const OperatorSite& site, double ratio, double min, double max, const char* what) {
  site.expect(ratio >= min && ratio < max, std::string(what) + " is " + std::to_string(ratio) +
                                               ", outside the range this runtime supports");
}

std::uint8_t quantise(double value, Quantisation q) {
  const double v = std::round(value / q.scale) + q.zeroPoint;
  if (!(v > 0)) return 0;  // NaN too
  return v >= 255 ? 255 : static_cast<std::uint8_t>(v);
}

ByteRange activationRange(const OperatorSite& site, schema::ActivationFunctionType activation, Quantisation output) {
  const FloatRange range = activationRange(site, activation);
  const ByteRange bytes{std::isinf(range.min) ? std::uint8_t{0} : quantise(range.min, output),
                        std::isinf(range.max) ? std::uint8_t{255} : quantise(range.max, output)};
  site.expect(bytes.min < bytes.max, "the fused activation leaves no values with the output's quantisation");
  return bytes;
}

ByteTable byteTable(Quantisation in, Quantisation out, const std::function<double(double)>& f) {
  ByteTable table{};
  for (int q = 0; q < 256; ++q) table[static_cast<std::size_t>(q)] = quantise(f(in.dequantise(q)), out);
  return table;
}

}  // namespace wreckroom::tflite
