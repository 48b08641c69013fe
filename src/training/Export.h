#pragma once
// From trained weights to the files the game reads: the float model through the model writer,
// its uint8 form calibrated on frames the way the model sees them, and the label map.
//
// Calibration runs the model in the project's runtime, which must not share a process with the
// trainer's own XNNPACK: it runs in the model writer's command, started as a child process.
#include <filesystem>
#include <string>
#include <vector>

#include "modelwriter/MobileSsd.h"
#include "training/DetectorData.h"

namespace wreckroom::training {

// Model-input pictures (PNG, the model's input size) of up to `count` frames spread over the
// set, shown as the game shows them, written into `folder`; returns their paths.
std::vector<std::filesystem::path> writeCalibrationPictures(const std::vector<TruthFrame>& frames, int size, int count,
                                                            engine::ScreenOrientation orientation,
                                                            const std::filesystem::path& folder);

// Runs `modelWriter --quantise uint8 FLOAT OUT PICTURE...` and waits for it. Throws
// std::runtime_error when it cannot be started or does not succeed.
void quantiseInChildProcess(const std::filesystem::path& modelWriter, const std::filesystem::path& floatModel,
                            const std::filesystem::path& quantisedModel,
                            const std::vector<std::filesystem::path>& pictures);

// The label map: one line, the car's class.
void writeLabelMap(const std::filesystem::path& file);

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

}  // namespace wreckroom::training
