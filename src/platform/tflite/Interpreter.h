// The interpreter: the tensors and operators of a model's first subgraph, ready to run.
#pragma once
#include <pthreadpool.h>

#include <memory>
#include <vector>

#include "Model.h"
#include "Operator.h"
#include "Reporter.h"
#include "Tensor.h"
#include "tensorflow/lite/c/c_api.h"

struct TfLiteInterpreterOptions {
  std::int32_t threads = -1;
  std::vector<TfLiteOpaqueDelegate*> delegates;
  wreckroom::tflite::ReporterFunction reporter = nullptr;
  void* reporterData = nullptr;
};

namespace wreckroom::tflite {

struct PoolDeleter {
  void operator()(pthreadpool_t pool) const { pthreadpool_destroy(pool); }
};
using Pool = std::unique_ptr<pthreadpool, PoolDeleter>;

// Largest tensor and largest sum of the tensors an interpreter allocates.
constexpr std::size_t kMaxTensorBytes = std::size_t{256} << 20;
constexpr std::size_t kMaxAllocatedBytes = std::size_t{512} << 20;

}  // namespace wreckroom::tflite

struct TfLiteInterpreter {
  wreckroom::tflite::Reporter reporter;
  wreckroom::tflite::Pool pool;
  std::vector<std::unique_ptr<TfLiteTensor>> tensors;
  std::vector<TfLiteTensor*> inputs;
  std::vector<TfLiteTensor*> outputs;
  std::vector<TfLiteTensor*> allocatedTensors;  // the inputs and every operator output
  std::vector<std::unique_ptr<wreckroom::tflite::Operator>> operators;
  bool allocated = false;
};

namespace wreckroom::tflite {

// Reads the model's first subgraph, checks that every tensor type and operator is supported and
// fits together, and allocates the tensors. Throws ModelError.
std::unique_ptr<TfLiteInterpreter> createInterpreter(const TfLiteModel& model, const TfLiteInterpreterOptions& options);

// Shapes, allocates and plans every tensor and operator again after an input was resized; nothing
// when nothing changed. Throws ModelError.
void allocate(TfLiteInterpreter& interpreter);

// Throws ModelError.
void resizeInput(TfLiteInterpreter& interpreter, TfLiteTensor& input, const Shape& shape);

// Runs every operator in the file's order. Throws ModelError.
void invoke(TfLiteInterpreter& interpreter);

}  // namespace wreckroom::tflite
