/*
 * Turns model bytes into a runnable interpreter and guards each later call on it. The constructor
 * builds model, options and interpreter in that order, and Dispose tears them down. Tensor calls
 * pass through handle() and an index check before they reach the C API, and a bad status becomes
 * an InterpreterError. Callers allocate tensors, copy input in, invoke, then copy output out.
 */
#include "tracking/Interpreter.h"

#include <array>
#include <charconv>
#include <cstdarg>
#include <cstdio>

#include "tensorflow/lite/c/c_api.h"
#include "tensorflow/lite/c/c_api_experimental.h"

namespace wreckroom {

namespace {

void check(TfLiteStatus status) {
  if (status != kTfLiteOk) throw InterpreterError("TensorFlowLite operation failed.");
}

// The C API does not check tensor indices.
void checkIndex(int index, int count) { check(index >= 0 && index < count ? kTfLiteOk : kTfLiteError); }

// Formats in two passes: the first only measures, the second writes into a string of exactly that
// size. A message that cannot be formatted is dropped.
void reportToLog(void* userData, const char* format, va_list args) {
  va_list measure;
  // Reading a va_list uses it up, so the measuring pass works on a copy and leaves args for the
  // real one.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) return;
  // vsnprintf also writes a terminating zero, hence one extra character here, removed again by
  // pop_back: "abc" needs 4, then shrinks to 3.
  std::string line(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(line.data(), line.size(), format, args);
  line.pop_back();
  static_cast<engine::Log*>(userData)->write(std::move(line));
}

// Copies everything out of the tensor, so the result stays usable after the interpreter is
// disposed. A tensor without dimensions gives an empty shape.
TensorInfo infoOf(const TfLiteTensor* tensor) {
  TensorInfo info;
  const char* name = TfLiteTensorName(tensor);
  info.name = name ? name : "";
  info.type = TfLiteTensorType(tensor);
  const int dims = TfLiteTensorNumDims(tensor);
  for (int i = 0; i < dims; ++i) info.shape.push_back(TfLiteTensorDim(tensor, i));
  const TfLiteQuantizationParams q = TfLiteTensorQuantizationParams(tensor);
  info.quantizationParams = {q.scale, q.zero_point};
  return info;
}

std::string shortest(float value) {
  std::array<char, 32> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  return {buffer.data(), end};
}

}  // namespace

// The table is indexed by the enum's numeric value, so its order must follow TfLiteType:
// kTfLiteUInt8 is 3 and picks "UInt8". Values outside the table, negative ones included because
// the cast makes them huge, come back as their number.
std::string typeName(TfLiteType type) {
  static constexpr std::array<const char*, 19> names{
      "NoType",  "Float32", "Int32",      "UInt8",  "Int64",    "String",  "Bool",   "Int16",  "Complex64", "Int8",
      "Float16", "Float64", "Complex128", "UInt64", "Resource", "Variant", "UInt32", "UInt16", "Int4"};
  const auto index = static_cast<std::size_t>(type);
  return index < names.size() ? names[index] : std::to_string(static_cast<int>(type));
}

std::string TensorInfo::ToString() const {
  std::string dims = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) dims += (i ? "," : "") + std::to_string(shape[i]);
  dims += "]";
  return "name: " + name + ", type: " + typeName(type) + ", dimensions: " + dims +
         ", quantizationParams: {scale: " + shortest(quantizationParams.scale) +
         " zeroPoint: " + std::to_string(quantizationParams.zeroPoint) + "}";
}

// The model reads from the buffer without copying it, so the bytes are moved into the member first
// and the model is created from there.
Interpreter::Interpreter(std::vector<std::uint8_t> modelData, InterpreterOptions options, engine::Log& log)
    : m_modelData(std::move(modelData)), m_gpuDelegate(std::move(options.gpuDelegate)) {
  m_model = TfLiteModelCreateWithErrorReporter(m_modelData.data(), m_modelData.size(), reportToLog, &log);
  if (!m_model) {
    log.write("Not a model file the runtime can read (" + std::to_string(m_modelData.size()) + " bytes)");
    // A constructor that throws never reaches its destructor, so whatever was already made has to
    // be freed by hand before each throw.
    Dispose();
    throw InterpreterError("Failed to create TensorFlowLite Model");
  }
  m_options = TfLiteInterpreterOptionsCreate();
  TfLiteInterpreterOptionsSetErrorReporter(m_options, reportToLog, &log);
  TfLiteInterpreterOptionsSetNumThreads(m_options, options.threads);
  if (m_gpuDelegate) {
    if (TfLiteDelegate* gpu = m_gpuDelegate->Delegate()) {
      TfLiteInterpreterOptionsAddDelegate(m_options, gpu);
    } else {
      // An empty handle in the options would make interpreter creation fail.
      log.write("GPU delegate unavailable, the model runs on the CPU");
    }
  }
  m_interpreter = TfLiteInterpreterCreate(m_model, m_options);
  if (!m_interpreter) {
    Dispose();
    throw InterpreterError("Failed to create TensorFlowLite Interpreter");
  }
}

Interpreter::~Interpreter() { Dispose(); }

// The interpreter goes first because it uses the model and the delegate; the delegate goes last.
// Cleared pointers make a second call harmless, which matters as the destructor calls this again
// after an explicit Dispose.
void Interpreter::Dispose() {
  if (m_interpreter) TfLiteInterpreterDelete(m_interpreter);
  if (m_model) TfLiteModelDelete(m_model);
  if (m_options) TfLiteInterpreterOptionsDelete(m_options);
  m_interpreter = nullptr;
  m_model = nullptr;
  m_options = nullptr;
  if (m_gpuDelegate) m_gpuDelegate->Dispose();
}

// After Dispose the pointer is null; this turns any later use into an InterpreterError instead of
// handing null to the C API.
TfLiteInterpreter* Interpreter::handle() const {
  check(m_interpreter ? kTfLiteOk : kTfLiteError);
  return m_interpreter;
}

int Interpreter::GetInputTensorCount() const { return TfLiteInterpreterGetInputTensorCount(handle()); }

int Interpreter::GetOutputTensorCount() const { return TfLiteInterpreterGetOutputTensorCount(handle()); }

TfLiteTensor* Interpreter::inputTensor(int index) const {
  checkIndex(index, GetInputTensorCount());
  return TfLiteInterpreterGetInputTensor(handle(), index);
}

const TfLiteTensor* Interpreter::outputTensor(int index) const {
  checkIndex(index, GetOutputTensorCount());
  return TfLiteInterpreterGetOutputTensor(handle(), index);
}

TensorInfo Interpreter::GetInputTensorInfo(int index) const { return infoOf(inputTensor(index)); }

TensorInfo Interpreter::GetOutputTensorInfo(int index) const { return infoOf(outputTensor(index)); }

// A new shape takes effect only with the next AllocateTensors, which must run before input is
// copied or the model invoked.
void Interpreter::ResizeInputTensor(int index, const std::vector<std::int32_t>& shape) {
  checkIndex(index, GetInputTensorCount());
  check(TfLiteInterpreterResizeInputTensor(handle(), index, shape.data(), static_cast<std::int32_t>(shape.size())));
}

void Interpreter::AllocateTensors() { check(TfLiteInterpreterAllocateTensors(handle())); }

// The runtime refuses a size that differs from the tensor's: a float input of [1,300,300,3] takes
// 270,000 elements, so exactly 1,080,000 bytes.
void Interpreter::setInputBytes(int index, std::span<const std::byte> bytes) {
  check(TfLiteTensorCopyFromBuffer(inputTensor(index), bytes.data(), bytes.size()));
}

void Interpreter::getOutputBytes(int index, std::span<std::byte> bytes) const {
  check(TfLiteTensorCopyToBuffer(outputTensor(index), bytes.data(), bytes.size()));
}

void Interpreter::Invoke() {
  const auto started = std::chrono::steady_clock::now();
  // A failed run throws here, so the recorded time stays that of the last successful one.
  check(TfLiteInterpreterInvoke(handle()));
  m_lastInvokeTime = std::chrono::steady_clock::now() - started;
}

}  // namespace wreckroom
