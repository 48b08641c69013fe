// A single-shot detector in the usual mobile shape, written in float32 with seeded weights: a
// backbone of depthwise-separable blocks, extra layers that halve the grid, box and class heads
// over each anchor grid, and the detection post-processing operator.
//
// The float model takes the picture as real values scale × (byte − zero point) of `inputQuant`,
// so that its quantised form (modelwriter/Calibration.h) takes the picture's bytes as they are.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modelwriter/ModelWriter.h"

namespace wreckroom::modelwriter {

struct SsdBlock {
  int stride = 1;
  int channels = 0;  // of the block's pointwise convolution
};

struct SsdDescription {
  int inputSize = 300;                // the square picture's side
  int stemChannels = 32;              // the first, full convolution (stride 2)
  std::vector<SsdBlock> blocks;       // depthwise 3 × 3 then pointwise 1 × 1, both ReLU6
  std::vector<int> gridBlocks;        // blocks whose output feeds an anchor grid (in order)
  std::vector<int> extraChannels;     // each extra grid: 1 × 1 to half these, then 3 × 3 stride 2 to these
  int firstGridAnchors = 3;           // anchors per cell of the first grid (the others have 6)
  float minScale = 0.2f;              // anchor size of the first grid, in parts of the picture's side,
  float maxScale = 0.95f;             // and of the last; the grids between are spaced evenly
  int classes = 1;                    // without the background class
  DetectionOptions postProcessing;    // numClasses is set from `classes`
  Quant inputQuant{1.0f / 128, 128};  // what a picture's byte stands for
  unsigned seed = 1;

  // The usual 300 × 300 mobile detector: 13 blocks, grids of 19, 10, 5, 3, 2 and 1 cells,
  // 1917 anchors.
  static SsdDescription mobile300(int classes = 1);
  // A small one of the same shape for tests against the slow reference: 64 × 64, grids of 8 and 4.
  static SsdDescription small64(int classes = 2);
};

// The anchors (y, x, h, w per anchor) in the order the heads predict them.
std::vector<float> ssdAnchors(const SsdDescription& d);

// The values of one of the network's weights, by name ("stem/weights", "block3/depthwise/bias",
// "grid0/classes/weights", …) and shape, in the file's layout: filters [out, height, width, in],
// depthwise filters [1, height, width, channels]. A trainer gives its own this way.
using SsdWeights = std::function<std::vector<float>(const std::string& name, const std::vector<std::int32_t>& shape)>;

// The float32 model file, with the given weights or, without, seeded ones drawn for a ReLU6
// network. Throws std::invalid_argument when given weights do not fit their shape.
std::vector<std::uint8_t> floatSsd(const SsdDescription& d, const SsdWeights& weights = {});

}  // namespace wreckroom::modelwriter
