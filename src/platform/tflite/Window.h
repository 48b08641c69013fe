// The sliding window shared by convolutions and pooling: NHWC shapes, padding and output extent.
#pragma once
#include <cstdint>

#include "Operator.h"

namespace wreckroom::tflite {

struct Nhwc {
  std::int32_t n, h, w, c;
};

// The shape of a 4-D NHWC tensor with no empty dimension.
Nhwc nhwc(const OperatorSite& site, const TfLiteTensor& tensor);

struct Window {
  std::int32_t height, width;
  std::int32_t strideH, strideW;
  std::int32_t dilationH = 1, dilationW = 1;
  bool same;  // padding "SAME" (output = ceil(input / stride)); otherwise "VALID"

  // Checks the options' values; refuses non-positive sizes, strides and dilations.
  static Window from(const OperatorSite& site, schema::Padding padding, std::int32_t height, std::int32_t width,
                     std::int32_t strideH, std::int32_t strideW, std::int32_t dilationH, std::int32_t dilationW);

  // The output shape for an input; refuses when the window leaves no output or the work is too large.
  Nhwc output(const OperatorSite& site, const Nhwc& input, std::int32_t channels) const;
  std::uint32_t xnnFlags() const;
};

}  // namespace wreckroom::tflite
