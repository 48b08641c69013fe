/*
 * Converts between real numbers and 8-bit quantised values, and turns fused activations into clamp
 * bounds of either kind. The quantised activationRange takes the real bounds from its float
 * counterpart and puts them through quantise. byteTable uses quantise as well, so bounds and table
 * entries round and clamp alike.
 */
#include "Quantization.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wreckroom::tflite {

// Every type other than int8 gets 0..255, so callers have to establish that the type is 8-bit.
ValueRange valueRange(TfLiteType type) { return type == kTfLiteInt8 ? ValueRange{-128, 127} : ValueRange{0, 255}; }

FloatRange activationRange(const OperatorSite& site, schema::ActivationFunctionType activation) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  switch (activation) {
    case schema::ActivationFunctionType::NONE:
      return {-inf, inf};
    case schema::ActivationFunctionType::RELU:
      return {0.0f, inf};
    case schema::ActivationFunctionType::RELU_N1_TO_1:
      return {-1.0f, 1.0f};
    case schema::ActivationFunctionType::RELU6:
      return {0.0f, 6.0f};
    default:
      break;
  }
  site.refuse(std::string("fused activation ") + schema::EnumNameActivationFunctionType(activation) +
              " is not supported");
}

void expectScaleRatio(const OperatorSite& site, double ratio, double min, double max, const char* what) {
  // A NaN ratio fails the first comparison and is refused too.
  site.expect(ratio >= min && ratio < max,
              std::string(what) + " is " + std::to_string(ratio) + ", outside the range this runtime supports");
}

// With scale 0.5 and zero point 10, the value 1.0 becomes 2 + 10 = 12.
std::int32_t quantise(double value, Quantisation q, TfLiteType type) {
  const ValueRange range = valueRange(type);
  const double v = std::round(value / q.scale) + q.zeroPoint;
  // Clamping comes before the cast, since converting an out-of-range double to an integer is
  // undefined.
  if (!(v > range.min)) return range.min;  // NaN too
  return v >= range.max ? range.max : static_cast<std::int32_t>(v);
}

float realValue(const TfLiteTensor& t, std::size_t i) {
  if (t.type == kTfLiteFloat32) return t.as<const float>()[i];
  return t.quantisation->dequantise(byteValue(t.type, t.as<const std::uint8_t>()[i]));
}

ValueRange activationRange(const OperatorSite& site, schema::ActivationFunctionType activation, Quantisation output,
                           TfLiteType type) {
  const FloatRange range = activationRange(site, activation);
  const ValueRange all = valueRange(type);
  // RELU6 on uint8 with scale 0.05 and zero point 0 gives 0..120; RELU gives 0..255.
  const ValueRange values{std::isinf(range.min) ? all.min : quantise(range.min, output, type),
                          std::isinf(range.max) ? all.max : quantise(range.max, output, type)};
  // RELU on uint8 with zero point 255 would leave 255..255 and is refused.
  site.expect(values.min < values.max, "the fused activation leaves no values with the output's quantisation");
  return values;
}

ByteTable byteTable(TfLiteType inType, Quantisation in, TfLiteType outType, Quantisation out,
                    const std::function<double(double)>& f) {
  ByteTable table{};
  for (int b = 0; b < 256; ++b) {
    const double real = in.dequantise(byteValue(inType, static_cast<std::uint8_t>(b)));
    // Negative int8 results are stored as their bit pattern: -1 becomes byte 255.
    table[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(quantise(f(real), out, outType));
  }
  return table;
}

}  // namespace wreckroom::tflite
