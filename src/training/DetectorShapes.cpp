#include "training/DetectorShapes.h"

namespace wreckroom::training {

namespace {

modelwriter::SsdDescription withPostProcessing(modelwriter::SsdDescription d) {
  d.classes = 1;
  d.firstGridAnchors = 6;
  // Ten detections for the runner; a low floor so that the game's own threshold decides.
  d.postProcessing.maxDetections = 10;
  d.postProcessing.nmsScoreThreshold = 0.01f;
  d.postProcessing.nmsIouThreshold = 0.6f;
  return d;
}

}  // namespace

std::optional<modelwriter::SsdDescription> detectorShape(const std::string& name) {
  modelwriter::SsdDescription d;
  if (name == "game") {
    // The smallest cars the game must find are about 12 input pixels across at 224; at 192 (10
    // pixels) they were most of what the detector missed.
    d.inputSize = 224;
    d.stemChannels = 16;
    // The first grid's blocks are wider (64 channels, not 48): the small cars are found on them.
    d.blocks = {{1, 32}, {2, 64}, {1, 64}, {2, 64}, {1, 64}, {1, 64}, {2, 128}, {1, 128}, {1, 128}};
    // The first grid steps 4 input pixels: with one of 8, 45 % of the training cars (then a median
    // of 21 × 13 pixels at 192) had no anchor at IoU 0.5; with one of 4 about 12 %.
    d.gridBlocks = {2, 5, 8};
    d.extraChannels = {128, 96};
    // A car 24 pixels tall in a 640 × 480 picture is about 0.05 of the input's side.
    // Most cars are small: the grids' sizes crowd at the small end.
    d.minScale = 0.05f;
    d.maxScale = 0.4f;
    return withPostProcessing(d);
  }
  if (name == "tiny") {
    d.inputSize = 64;
    d.stemChannels = 8;
    d.blocks = {{1, 8}, {2, 16}, {2, 16}, {1, 16}, {2, 24}};
    d.gridBlocks = {3, 4};
    d.minScale = 0.15f;
    d.maxScale = 0.5f;
    return withPostProcessing(d);
  }
  return std::nullopt;
}

std::vector<std::string> detectorShapeNames() { return {"game", "tiny"}; }

}  // namespace wreckroom::training
