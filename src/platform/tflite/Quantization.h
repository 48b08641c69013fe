// Quantised arithmetic shared by the operators: activation bounds and byte-to-byte tables.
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

struct ByteRange {
  std::uint8_t min;
  std::uint8_t max;
};

// Bounds of a fused activation, in real values and in the output's quantised values. Refuses the
// activations that are not bounds (tanh, sign bit).
FloatRange activationRange(const OperatorSite& site, schema::ActivationFunctionType activation);
ByteRange activationRange(const OperatorSite& site, schema::ActivationFunctionType activation, Quantisation output);

// Refuses a ratio of scales outside [min, max), the range XNNPACK's kernels take.
void expectScaleRatio(const OperatorSite& site, double ratio, double min, double max, const char* what);

// The nearest quantised value (halves away from zero), clamped to 0..255.
std::uint8_t quantise(double value, Quantisation q);

using ByteTable = std::array<std::uint8_t, 256>;

// out[q] = quantise(f(dequantise(q, in)), out): every byte-to-byte operator as one lookup.
ByteTable byteTable(Quantisation in, Quantisation out, const std::function<double(double)>& f);

}  // namespace wreckroom::tflite
