#pragma once
// The base of image models: loads the model, creates the interpreter (two threads, GPU delegate
// when asked for), shapes the input tensor and owns the picture-to-tensor conversion.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/render/Texture.h"
#include "tracking/ImageTensor.h"
#include "tracking/Interpreter.h"
#include "tracking/ResizeOptions.h"
#include "tracking/TextureToTensor.h"

namespace wreckroom {

template <class T>
class BaseImagePredictor {
 public:
  // Fails with "Failed to create TensorFlowLite Model" or "… Interpreter". `log` must outlive
  // the predictor.
  BaseImagePredictor(const engine::Files& files, engine::Log& log, const std::string& modelPath, bool useGPU);
  virtual ~BaseImagePredictor();
  BaseImagePredictor(const BaseImagePredictor&) = delete;
  BaseImagePredictor& operator=(const BaseImagePredictor&) = delete;

  virtual void Dispose();
  virtual void Invoke(const render::Texture& picture) = 0;

  // Read and written by copy.
  wreckroom::ResizeOptions ResizeOptions() const { return resizeOptions; }
  void ResizeOptions(const wreckroom::ResizeOptions& options) { resizeOptions = options; }

  // How long the model's last run took, the conversion left out.
  std::chrono::steady_clock::duration lastModelRunTime() const {
    return interpreter ? interpreter->lastInvokeTime() : std::chrono::steady_clock::duration{};
  }

  // The conversion's read-back image and its resize material; none before the first run.
  render::Texture2D* inputTex() const { return tex2tensor ? tex2tensor->texture() : nullptr; }
  render::Material* transformMat() const { return tex2tensor ? tex2tensor->material() : nullptr; }

 protected:
  // Resize the picture with the current options, then fill the tensor: bytes as int8, bytes
  // ÷ 255, or (byte − offset) × scale.
  void ToTensor(const render::Texture& picture, ImageTensor<std::int8_t>& tensor);
  void ToTensor(const render::Texture& picture, ImageTensor<float>& tensor);
  void ToTensor(const render::Texture& picture, ImageTensor<float>& tensor, float offset, float scale);

  std::unique_ptr<Interpreter> interpreter;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t channels = 0;
  ImageTensor<T> inputs;
  std::unique_ptr<TextureToTensor> tex2tensor;
  wreckroom::ResizeOptions resizeOptions;

 private:
  void InitInputs();
  static std::unique_ptr<IGpuDelegate> CreateGpuDelegate();
};

extern template class BaseImagePredictor<std::int8_t>;

}  // namespace wreckroom
