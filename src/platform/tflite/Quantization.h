// Quantised arithmetic shared by the operators: value ranges of the 8-bit types, activation bounds
// and byte-to-byte tables.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "Operator.h"

namespace wreckroom::tflite {

struct FloatRange {
  float min;
  float max;
};

// Quantised values of an 8-bit type: 0..255 for uint8, -128..127 for int8.
struct ValueRange {
  std::int32_t min;
  std::int32_t max;
};
ValueRange valueRange(TfLiteType type);

// Bounds of a fused activation, in real values and in the output's quantised values. Refuses the
// activations that are not bounds (tanh, sign bit).
FloatRange activationRange(const OperatorSite& site, schema::ActivationFunctionType activation);
ValueRange activationRange(const OperatorSite& site, schema::ActivationFunctionType activation, Quantisation output,
                           TfLiteType type);

// Refuses a ratio of scales outside [min, max), the range XNNPACK's kernels take.
void expectScaleRatio(const OperatorSite& site, double ratio, double min, double max, const char* what);

// The nearest quantised value (halves away from zero), clamped to the type's values.
std::int32_t quantise(double value, Quantisation q, TfLiteType type);

// The real value of element i of a float32 or 8-bit tensor quantised per tensor.
float realValue(const TfLiteTensor& t, std::size_t i);

using ByteTable = std::array<std::uint8_t, 256>;

// table[in byte] = the out byte of quantise(f(dequantise(in)), out): every operator from one 8-bit
// tensor to another that works value by value, as one lookup.
ByteTable byteTable(TfLiteType inType, Quantisation in, TfLiteType outType, Quantisation out,
                    const std::function<double(double)>& f);

}  // namespace wreckroom::tflite
