/*
 * Runs a detection model on a picture and turns its raw output into ten scored, classified boxes.
 * The constructor refuses a model whose outputs have the wrong form, which lets the later steps
 * copy without range checks. Invoke fills the input tensor, runs the interpreter and keeps the
 * first ten rows; GetResults decodes those rows, so it describes whichever picture Invoke handled
 * last.
 */
#include "tracking/SSD.h"

#include <algorithm>
#include <span>
#include <string>

namespace wreckroom {

namespace {

constexpr std::size_t kResults = 10;

// Truncation toward zero; NaN and values outside int32 name no class.
std::int32_t classIndex(float v, std::size_t detection) {
  // The lower bound is the nearest float below -2147483648, so that value itself still passes. The
  // test is negated because NaN fails both comparisons and must land in the throw; casting such a
  // value would be undefined.
  if (!(v > -2147483904.0f && v < 2147483648.0f)) {
    throw InterpreterError("The model gave detection " + std::to_string(detection) + " the class value " +
                           std::to_string(v) + ", which is no class index");
  }
  return static_cast<std::int32_t>(v);
}

std::size_t elements(const TensorInfo& info) {
  std::size_t n = 1;
  // A zero or negative dimension makes the whole count 0, which then fails the size checks in
  // detectionRows.
  for (const std::int32_t d : info.shape) n *= d > 0 ? static_cast<std::size_t>(d) : 0;
  return n;
}

// N when outputs 0 to 2 are float32 boxes [1, N, 4] (or [N, 4]), classes and scores of N values,
// N ≥ 10; otherwise the error that says so.
std::size_t detectionRows(const Interpreter& interpreter) {
  const int count = interpreter.GetOutputTensorCount();
  if (count >= 3) {
    const TensorInfo boxes = interpreter.GetOutputTensorInfo(0), classes = interpreter.GetOutputTensorInfo(1),
                     scores = interpreter.GetOutputTensorInfo(2);
    const std::size_t n = elements(scores);
    const bool floats = boxes.type == kTfLiteFloat32 && classes.type == kTfLiteFloat32 && scores.type == kTfLiteFloat32;
    // For N = 10, boxes of shape [1, 10, 4] hold 40 values, which must equal 4 * 10, while classes
    // and scores hold 10 each.
    if (floats && n >= kResults && !boxes.shape.empty() && boxes.shape.back() == 4 && elements(boxes) == 4 * n &&
        elements(classes) == n)
      return n;
  }
  std::string outputs;
  for (int i = 0; i < count; ++i)
    outputs += "; output " + std::to_string(i) + ": " + interpreter.GetOutputTensorInfo(i).ToString();
  throw InterpreterError(
      "The model is not a detector: expected float32 outputs of boxes [1, N, 4], classes [1, N] and scores [1, N] "
      "with N of 10 or more, as the detection post-processing gives them; it has " +
      std::to_string(count) + (count == 1 ? " output" : " outputs") + outputs);
}

}  // namespace

SSD::SSD(const engine::Files& files, engine::Log& log, const std::string& modelPath)
    : BaseImagePredictor(files, log, modelPath, true) {
  const std::size_t rows = detectionRows(*interpreter);
  // The buffers take the model's full N rows, as Invoke reads whole outputs; N is at least ten, so
  // its copies of ten stay in range.
  boxesAll.resize(rows * 4);
  classesAll.resize(rows);
  scoresAll.resize(rows);
  int8Input = interpreter->GetInputTensorInfo(0).type == kTfLiteInt8;
}

void SSD::Invoke(const render::Texture& picture) {
  ToTensor(picture, inputs);
  // An int8 model reads the picture's bytes moved down by 128, the way its quantisation was made
  // from that of the bytes.
  if (int8Input) {
    // Flipping the top bit equals subtracting 128: 0 becomes -128, 200 becomes 72 and 255 becomes
    // 127.
    for (std::int8_t& v : inputs.data) v = static_cast<std::int8_t>(static_cast<std::uint8_t>(v) ^ 0x80u);
  }
  interpreter->SetInputTensorData(0, std::span<const std::int8_t>(inputs.data));
  interpreter->Invoke();
  interpreter->GetOutputTensorData(0, std::span<float>(boxesAll));
  interpreter->GetOutputTensorData(1, std::span<float>(classesAll));
  interpreter->GetOutputTensorData(2, std::span<float>(scoresAll));
  std::copy_n(boxesAll.begin(), outputs0.size(), outputs0.begin());
  std::copy_n(classesAll.begin(), outputs1.size(), outputs1.begin());
  std::copy_n(scoresAll.begin(), outputs2.size(), outputs2.begin());
}

const std::array<SSD::Result, 10>& SSD::GetResults() {
  for (std::size_t i = 0; i < results.size(); ++i) {
    const float* box = &outputs0[i * 4];
    const float t = box[0], l = box[1], b = box[2], r = box[3];
    results[i].classID = classIndex(outputs1[i], i);
    results[i].score = outputs2[i];
    // The model measures down from the top, the result up from the bottom. Top 0.2, left 0.1,
    // bottom 0.6 and right 0.5 give x 0.1, y 0.8, width 0.4 and height 0.8 - 0.4 = 0.4.
    results[i].rect = {l, 1 - t, r - l, (1 - t) - (1 - b)};
  }
  return results;
}

}  // namespace wreckroom
