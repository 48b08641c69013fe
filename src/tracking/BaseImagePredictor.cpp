/*
 * Prepares an image model and fills input tensors from textures. The constructor loads the
 * interpreter, takes the picture size from the model's first input and sets up a resizer for that
 * size. The ToTensor overloads then resize a picture with those options and write it into the
 * caller's tensor, so they must not be called after Dispose, which releases the resizer and the
 * interpreter.
 */
#include "tracking/BaseImagePredictor.h"

#include <algorithm>
#include <utility>

#include "tracking/FileUtil.h"
#include "tracking/GpuDelegate.h"
#include "tracking/InterpreterExtension.h"

namespace wreckroom {

template <class T>
BaseImagePredictor<T>::BaseImagePredictor(const engine::Files& files, engine::Log& log, const std::string& modelPath,
                                          bool useGPU) {
  InterpreterOptions options;
  options.threads = 2;
  if (useGPU) options.gpuDelegate = CreateGpuDelegate();
  interpreter = std::make_unique<Interpreter>(FileUtil::LoadFile(files, log, modelPath), std::move(options), log);
  InterpreterExtension::LogIOInfo(*interpreter, log);
  // Must run before resizeOptions is filled, since it sets the width and height copied there.
  InitInputs();
  tex2tensor = std::make_unique<TextureToTensor>();
  resizeOptions = {.width = width,
                   .height = height,
                   .rotationDegree = 0,
                   .flipX = false,
                   .flipY = true,
                   .isZooming = false,
                   .zoomFactor = 1,
                   .zoomedXposition = 0.5f,
                   .zoomedYposition = 0.5f,
                   .aspectMode = AspectMode::None};
}

template <class T>
BaseImagePredictor<T>::~BaseImagePredictor() {
  // Qualified to call this class's own version: any derived part is already destroyed at this
  // point.
  BaseImagePredictor::Dispose();
}

template <class T>
void BaseImagePredictor<T>::Dispose() {
  // Each pointer is tested here and cleared afterwards, so a second call, such as the destructor's
  // after an explicit Dispose, does nothing.
  if (interpreter) interpreter->Dispose();
  interpreter.reset();
  if (tex2tensor) tex2tensor->Dispose();
  tex2tensor.reset();
}

template <class T>
void BaseImagePredictor<T>::InitInputs() {
  const std::vector<std::int32_t> shape = interpreter->GetInputTensorInfo(0).shape;
  // The test on the number of sizes comes first and guards the indexing below; a size of 0 or -1
  // is refused before it can become an image dimension.
  if (shape.size() != 4 || std::any_of(shape.begin(), shape.end(), [](std::int32_t d) { return d <= 0; })) {
    throw InterpreterError("model input 0 is " + interpreter->GetInputTensorInfo(0).ToString() +
                           "; an image model takes [1, height, width, channels]");
  }
  // A shape of [1, 192, 256, 3] gives height 192, width 256 and 3 channels; the first size is only
  // checked to be positive.
  height = shape[1];
  width = shape[2];
  channels = shape[3];
  inputs = ImageTensor<T>(height, width, channels);
  for (int i = 0; i < interpreter->GetInputTensorCount(); ++i) {
    interpreter->ResizeInputTensor(i, interpreter->GetInputTensorInfo(i).shape);
  }
  // Comes after the last resize, because resizing an input calls for a new allocation before the
  // model can run.
  interpreter->AllocateTensors();
}

template <class T>
std::unique_ptr<IGpuDelegate> BaseImagePredictor<T>::CreateGpuDelegate() {
  return std::make_unique<GpuDelegate>();
}

template <class T>
void BaseImagePredictor<T>::ToTensor(const render::Texture& picture, ImageTensor<std::int8_t>& tensor) {
  tex2tensor->ToTensor(tex2tensor->Resize(picture, resizeOptions), tensor);
}

template <class T>
void BaseImagePredictor<T>::ToTensor(const render::Texture& picture, ImageTensor<float>& tensor) {
  tex2tensor->ToTensor(tex2tensor->Resize(picture, resizeOptions), tensor);
}

template <class T>
void BaseImagePredictor<T>::ToTensor(const render::Texture& picture, ImageTensor<float>& tensor, float offset,
                                     float scale) {
  tex2tensor->ToTensor(tex2tensor->Resize(picture, resizeOptions), tensor, offset, scale);
}

// The member templates are defined in this source file, so an element type needs an instantiation
// here before other sources can link against it.
template class BaseImagePredictor<std::int8_t>;

}  // namespace wreckroom
