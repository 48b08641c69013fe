#pragma once
// Training the single-shot detector on PyTorch's C++ library. This header keeps the library out
// of its users: only TrainDetector.cpp includes it.
//
// The network is the one the model writer writes for the same description (modelwriter/MobileSsd.h):
// a full 3 × 3 stem, depthwise-separable blocks and extra layers, all with batch norm and ReLU6,
// the writer's padding, and 1 × 1 box and class heads over the anchor grids. Boxes are coded as
// the post-processing decodes them (y, x, h, w scaled by 10, 10, 5, 5). The car's score is the
// sigmoid of one logit per anchor, learnt with focal loss and offset after training so that the
// game's threshold of 0.5 sits where few frames without a car pass it; the background column the
// post-processing skips is its negation. Batch norm is folded into the convolutions on export.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "modelwriter/MobileSsd.h"
#include "training/DetectorData.h"

namespace wreckroom::training {

struct TrainingProgress {
  int epoch = 0, epochs = 0;
  int step = 0, steps = 0;
  float loss = 0, boxLoss = 0, classLoss = 0;  // this step's
  double seconds = 0;                          // since training began
};

struct TrainingOptions {
  modelwriter::SsdDescription shape;
  int batch = 32;
  int steps = 1000;
  float learningRate = 2e-3f;
  unsigned seed = 1;
  int threads = 1;
  Augmentation augmentation;
  float holdOut = 0.05f;  // share of the frames kept out of training to calibrate the scores on
  std::function<void(const TrainingProgress&)> progress;  // after every step
};

// The trained weights by the writer's names, in the file's layouts, batch norm folded.
using WeightsByName = std::map<std::string, std::vector<float>>;

// The logit offset that places the game's score threshold, found on the held-out frames, and what
// it gives there: the share of cars with a well-placed box (IoU >= 0.5) at or above the threshold
// and of frames without a car with any box there.
struct ScoreCalibration {
  float offset = 0;
  int cars = 0, empties = 0;
  float recall = 0, falseRate = 0;
};

struct TrainedDetector {
  WeightsByName weights;
  int frames = 0;  // trained on
  ScoreCalibration scores;
};

// Trains from scratch. The same frames, options and seed give the same weights on the same
// number of threads. Throws std::runtime_error when a picture cannot be read.
TrainedDetector trainDetector(const std::vector<TruthFrame>& frames, const TrainingOptions& options);

}  // namespace wreckroom::training
