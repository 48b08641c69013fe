#pragma once
// The single-shot detection model: one 8-bit picture input, ten boxes out.
#include <array>
#include <cstdint>
#include <string>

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

  // The GPU delegate is asked for; without a GPU the model runs on the CPU.
  SSD(const engine::Files& files, engine::Log& log, const std::string& modelPath);

  // Converts the picture and runs the model.
  void Invoke(const render::Texture& picture) override;
  // Decodes the last run; the same array every time.
  const std::array<Result, 10>& GetResults();

 private:
  std::array<float, 10 * 4> outputs0{};  // [10, 4]: top, left, bottom, right; origin top-left
  std::array<float, 10> outputs1{};      // class indices
  std::array<float, 10> outputs2{};      // scores
  std::array<Result, 10> results{};
};

}  // namespace wreckroom
