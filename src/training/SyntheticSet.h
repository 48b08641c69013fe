#pragma once
// A small stand-in for a rendered data set, in the same folder format (DetectorData.h): blue
// car-like shapes with dark wheels on textured floors, with bluish distractors, partial
// occlusion, cars cut by the picture's edge, frames without a car, blur and sensor noise. The
// cars stand as a phone held in portrait sees them: their wheels towards the picture's right
// edge. For tests and for trying the trainer before the simulated room renders data sets.
#include <filesystem>

namespace wreckroom::training {

struct SyntheticSetOptions {
  int frames = 16;
  unsigned seed = 1;
  int width = 640, height = 480;
};

// Writes frame_NNNNN.png and truth.jsonl into `folder` (created when missing).
void writeSyntheticSet(const std::filesystem::path& folder, const SyntheticSetOptions& options);

}  // namespace wreckroom::training
