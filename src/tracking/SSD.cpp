#include "tracking/SSD.h"

#include <cmath>
#include <limits>
#include <span>

namespace wreckroom {

namespace {

// Truncation toward zero. A value outside int32, or NaN, would make a plain cast undefined; it
// gives INT32_MIN, which names no class.
std::int32_t truncateToInt32(float v) {
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

}  // namespace

SSD::SSD(const engine::Files& files, engine::Log& log, const std::string& modelPath)
    : BaseImagePredictor(files, log, modelPath, true) {}

void SSD::Invoke(const render::Texture& picture) {
  ToTensor(picture, inputs);
  interpreter->SetInputTensorData(0, std::span<const std::int8_t>(inputs.data));
  interpreter->Invoke();
  interpreter->GetOutputTensorData(0, std::span<float>(outputs0));
  interpreter->GetOutputTensorData(1, std::span<float>(outputs1));
  interpreter->GetOutputTensorData(2, std::span<float>(outputs2));
}

const std::array<SSD::Result, 10>& SSD::GetResults() {
  for (std::size_t i = 0; i < results.size(); ++i) {
    const float* box = &outputs0[i * 4];
    const float t = box[0], l = box[1], b = box[2], r = box[3];
    results[i].classID = truncateToInt32(outputs1[i]);
    results[i].score = outputs2[i];
    results[i].rect = {l, 1 - t, r - l, (1 - t) - (1 - b)};
  }
  return results;
}

}  // namespace wreckroom
