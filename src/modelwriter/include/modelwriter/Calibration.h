// The calibration pass: a float32 model run on calibration pictures in the project's model
// runtime, each tensor's range recorded, and the model quantised from those ranges.
//
// This unit loads the model runtime. A process that must not (the detector's trainer, which
// brings its own XNNPACK) writes its float model with ModelBuilder and calibrates it in another
// process: `wreckroom-modelwriter --quantise`.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modelwriter/Quantiser.h"

namespace wreckroom::modelwriter {

// An 8-bit RGB picture of the model's input size, rows top first.
using Picture = std::vector<std::uint8_t>;

// The range of every tensor the model computes, over all pictures; the model's single input gets
// the picture's bytes as real values under `input`. Throws std::runtime_error when the model
// cannot be run or a picture does not fit its input.
TensorRanges calibrate(std::span<const std::uint8_t> floatModel, const std::vector<Picture>& pictures, Quant input);

// calibrate, then quantiseModel.
std::vector<std::uint8_t> calibratedModel(std::span<const std::uint8_t> floatModel,
                                          const std::vector<Picture>& pictures, const QuantiseOptions& options = {});

// Seeded pictures with the variety calibration needs: smooth and noisy backgrounds, bright and
// dark shapes of every colour.
std::vector<Picture> calibrationPictures(int width, int height, int count, unsigned seed);

// The names of the built-in models and their files (quantised ones calibrated as above).
std::vector<std::string> demoModelNames();
std::vector<std::uint8_t> demoModel(const std::string& name);  // throws std::invalid_argument

}  // namespace wreckroom::modelwriter
