#pragma once
// The single-shot detection model: one 8-bit picture input, ten boxes out.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/RenderMath.h"
#include "tracking/BaseImagePredictor.h"

namespace wreckroom {

class SSD : public BaseImagePredictor<std::int8_t> {
 public:
  struct Result {
    std::int32_t classID = 0;
    float score = 0;
    // Normalised model-input coordinates, origin bottom-left: x is the left edge, y the TOP
    // edge, and the height extends down from it.
    render::Rect rect;
  };

  // The GPU delegate is asked for; without a GPU the model runs on the CPU. Besides the
  // interpreter's errors, fails with InterpreterError saying what was expected when the model is
  // not a detector: its outputs 0 to 2 must be float32 boxes [1, N, 4], classes [1, N] and
  // scores [1, N] with N of ten or more (the post-processing operator's outputs).
  SSD(const engine::Files& files, engine::Log& log, const std::string& modelPath);

  // Converts the picture and runs the model. A detector that keeps more than ten detections
  // gives its ten best: the post-processing sorts them by score.
  void Invoke(const render::Texture& picture) override;
  // Decodes the last run; the same array every time. Fails with InterpreterError when a class
  // value is not a number or does not fit int32.
  const std::array<Result, 10>& GetResults();

 private:
  std::array<float, 10 * 4> outputs0{};  // [10, 4]: top, left, bottom, right; origin top-left
  std::array<float, 10> outputs1{};      // class indices
  std::array<float, 10> outputs2{};      // scores
  std::array<Result, 10> results{};
  // All N rows of the model's three outputs, read every run.
  std::vector<float> boxesAll, classesAll, scoresAll;
  bool int8Input = false;
};

}  // namespace wreckroom
