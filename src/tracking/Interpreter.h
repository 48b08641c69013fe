#pragma once
// A thin wrapper over the model runtime's C API. Every call that reports a failure raises
// "TensorFlowLite operation failed.".
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "tensorflow/lite/c/c_api_types.h"
#include "tracking/GpuDelegate.h"

namespace wreckroom {

// Raised with "Failed to create TensorFlowLite Model", "Failed to create TensorFlowLite
// Interpreter" or "TensorFlowLite operation failed.".
class InterpreterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct InterpreterOptions {
  int threads = 0;
  // Owned by the interpreter from its creation; disposed when the interpreter is.
  std::unique_ptr<IGpuDelegate> gpuDelegate;
};

struct QuantizationParams {
  float scale = 0;
  std::int32_t zeroPoint = 0;
};

struct TensorInfo {
  std::string name;
  TfLiteType type = kTfLiteNoType;
  std::vector<std::int32_t> shape;
  QuantizationParams quantizationParams;

  // "name: …, type: …, dimensions: [1,300,300,3], quantizationParams: {scale: … zeroPoint: …}"
  std::string ToString() const;
};

// The element type's name, e.g. "UInt8".
std::string typeName(TfLiteType type);

class Interpreter {
 public:
  // The runtime's own messages go to `log`, which must outlive the interpreter. The options'
  // delegate is added only when one was made; without one the model runs on the CPU.
  Interpreter(std::vector<std::uint8_t> modelData, InterpreterOptions options, engine::Log& log);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  int GetInputTensorCount() const;
  int GetOutputTensorCount() const;
  TensorInfo GetInputTensorInfo(int index) const;
  TensorInfo GetOutputTensorInfo(int index) const;

  void ResizeInputTensor(int index, const std::vector<std::int32_t>& shape);
  void AllocateTensors();

  // The whole array is copied; its byte length must be the tensor's byte size.
  template <class T>
  void SetInputTensorData(int index, std::span<const T> data) {
    setInputBytes(index, std::as_bytes(data));
  }
  template <class T>
  void GetOutputTensorData(int index, std::span<T> data) const {
    getOutputBytes(index, std::as_writable_bytes(data));
  }

  void Invoke();
  // How long the last Invoke took (zero before the first): what a frame costs beside the model
  // is measured against it.
  std::chrono::steady_clock::duration lastInvokeTime() const { return m_lastInvokeTime; }

  // Deletes the interpreter, the model and the options, then disposes the GPU delegate.
  void Dispose();

 private:
  TfLiteInterpreter* handle() const;
  TfLiteTensor* inputTensor(int index) const;
  const TfLiteTensor* outputTensor(int index) const;
  void setInputBytes(int index, std::span<const std::byte> bytes);
  void getOutputBytes(int index, std::span<std::byte> bytes) const;

  std::vector<std::uint8_t> m_modelData;  // must stay valid while the model exists
  std::unique_ptr<IGpuDelegate> m_gpuDelegate;
  TfLiteModel* m_model = nullptr;
  TfLiteInterpreterOptions* m_options = nullptr;
  TfLiteInterpreter* m_interpreter = nullptr;
  std::chrono::steady_clock::duration m_lastInvokeTime{};
};

}  // namespace wreckroom
