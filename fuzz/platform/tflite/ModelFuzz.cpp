// Arbitrary bytes as a model file: reading, checking, setting up and (for small graphs) running
// must fail cleanly or work, never crash.
#include <tensorflow/lite/c/c_api.h>
#include <tensorflow/lite/c/c_api_experimental.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void quiet(void*, const char*, va_list) {}

// Graphs up to this many tensor bytes are also run.
constexpr std::size_t kMaxRunBytes = 64 * 1024;

std::size_t tensorBytes(const TfLiteInterpreter* interpreter) {
  std::size_t total = 0;
  for (int i = 0; const TfLiteTensor* t = TfLiteInterpreterGetTensor(interpreter, i); ++i) total += TfLiteTensorByteSize(t);
  return total;
}

void run(TfLiteInterpreter* interpreter) {
  if (TfLiteInterpreterAllocateTensors(interpreter) != kTfLiteOk || tensorBytes(interpreter) > kMaxRunBytes) return;
  for (int i = 0; i < TfLiteInterpreterGetInputTensorCount(interpreter); ++i) {
    TfLiteTensor* input = TfLiteInterpreterGetInputTensor(interpreter, i);
    std::vector<std::uint8_t> bytes(TfLiteTensorByteSize(input));
    for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<std::uint8_t>(b * 31 + i);
    TfLiteTensorCopyFromBuffer(input, bytes.data(), bytes.size());
  }
  if (TfLiteInterpreterInvoke(interpreter) != kTfLiteOk) return;
  for (int o = 0; o < TfLiteInterpreterGetOutputTensorCount(interpreter); ++o) {
    const TfLiteTensor* output = TfLiteInterpreterGetOutputTensor(interpreter, o);
    std::vector<std::uint8_t> bytes(TfLiteTensorByteSize(output));
    TfLiteTensorCopyToBuffer(output, bytes.data(), bytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The model reads the bytes in place; give it a copy it may keep.
  std::vector<std::uint8_t> bytes(data, data + size);
  TfLiteModel* model = TfLiteModelCreateWithErrorReporter(bytes.data(), bytes.size(), quiet, nullptr);
  if (!model) return 0;
  TfLiteInterpreterOptions* options = TfLiteInterpreterOptionsCreate();
  TfLiteInterpreterOptionsSetErrorReporter(options, quiet, nullptr);
  TfLiteInterpreterOptionsSetNumThreads(options, 1);
  if (TfLiteInterpreter* interpreter = TfLiteInterpreterCreate(model, options)) {
    run(interpreter);
    TfLiteInterpreterDelete(interpreter);
  }
  TfLiteInterpreterOptionsDelete(options);
  TfLiteModelDelete(model);
  return 0;
}
