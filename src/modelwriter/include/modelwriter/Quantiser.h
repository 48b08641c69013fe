// Post-training quantisation of a float32 model file from the real ranges its tensors took on
// calibration pictures (modelwriter/Calibration.h records them by running the model).
//
// Activations get the scale and zero point that hold their range (with 0 on the grid); operators
// that only move values (RESHAPE, MAX_POOL_2D, PAD, STRIDED_SLICE, the resizes, AVERAGE_POOL_2D)
// keep their input's quantisation, LOGISTIC gives steps of 1/256 from 0, and the model's input
// takes the picture's bytes under `QuantiseOptions::input`. Convolution filters are quantised from
// their own values (uint8 per tensor, or int8 symmetric per output channel), biases to int32 on
// the input scale times the filter's, other float constants (the anchors) per tensor. The
// detection post-processing operator's outputs stay float32.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "modelwriter/ModelWriter.h"

namespace wreckroom::modelwriter {

struct TensorRange {
  float min = 0;
  float max = 0;
};

// Observed ranges of a model's tensors, by tensor index.
using TensorRanges = std::map<int, TensorRange>;

enum class QuantisedType {
  UInt8,  // everything per tensor
  Int8,   // activations per tensor, convolution filters per output channel
};

struct QuantiseOptions {
  QuantisedType type = QuantisedType::UInt8;
  // The picture's bytes as the model input; for int8 its zero point moves down by 128 and the
  // picture's bytes with it.
  Quant input{1.0f / 128, 128};
};

// The uint8 quantisation that holds `range` and 0 exactly.
Quant covering(TensorRange range);

// Throws std::runtime_error for a file that is not a float model or a tensor without a range.
std::vector<std::uint8_t> quantiseModel(std::span<const std::uint8_t> floatModel, const TensorRanges& ranges,
                                        const QuantiseOptions& options = {});

}  // namespace wreckroom::modelwriter
