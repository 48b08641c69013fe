#pragma once
// The shapes of the toy-car detector the project trains, in the model writer's terms.
#include <optional>
#include <string>
#include <vector>

#include "modelwriter/MobileSsd.h"

namespace wreckroom::training {

// The class the detector finds; its label map is this one line.
inline constexpr const char* kCarLabel = "BlueToyCar";

// "game": the shipped detector, 224 × 224, a narrow backbone with grids of 56, 28, 14, 7 and 4 cells
// whose smallest anchors fit a car 24 camera pixels tall at the far end; it runs in a few
// milliseconds on two threads. "tiny": 64 × 64 with two grids, for tests.
std::optional<modelwriter::SsdDescription> detectorShape(const std::string& name);
std::vector<std::string> detectorShapeNames();

}  // namespace wreckroom::training
