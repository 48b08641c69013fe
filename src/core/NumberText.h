#pragma once
// Number-to-text conversions shared by the score displays and the analytics reports.
#include <cstdint>
#include <string>

namespace wreckroom {

// The general format for single-precision numbers: up to seven significant digits, no group
// separators, exponent form ("1.234568E+07", "1E-05") outside 1e-4 <= |v| < 1e7.
std::string generalText(float value);

// Truncated toward zero to a 32-bit integer. Values beyond the range saturate and NaN gives 0,
// where a bare conversion would be undefined.
std::int32_t truncateToInt32(float value);

}  // namespace wreckroom
