// The C API: argument checks and the boundary where errors become statuses and messages.
#include "tensorflow/lite/c/c_api.h"
#include "tensorflow/lite/c/c_api_experimental.h"

#include <cstring>
#include <new>

#include "Interpreter.h"
#include "Model.h"

namespace wt = wreckroom::tflite;

namespace {

// Runs `f`, turning every error into a message and `failed`.
template <class F, class R>
R guarded(const wt::Reporter& reporter, R failed, F&& f) {
  // The handlers are tried in order, so bad_alloc has to stand before std::exception, its base
  // class, to keep its own message.
  try {
    return f();
  } catch (const wt::ModelError& e) {
    // The text goes in as an argument, not as the format, so a percent sign in it is printed and
    // not interpreted.
    reporter.report("%s", e.what());
  } catch (const std::bad_alloc&) {
    reporter.report("out of memory");
  } catch (const std::exception& e) {
    reporter.report("%s", e.what());
  }
  // Reached only after a handler has reported; `failed` also fixes the return type that f's result
  // must convert to.
  return failed;
}

}  // namespace

extern "C" {

const char* TfLiteVersion(void) { return "2.14.0"; }

int TfLiteSchemaVersion(void) { return wt::kSchemaVersion; }

TfLiteModel* TfLiteModelCreate(const void* model_data, size_t model_size) {
  return TfLiteModelCreateWithErrorReporter(model_data, model_size, nullptr, nullptr);
}

TfLiteModel* TfLiteModelCreateFromFile(const char* model_path) {
  return TfLiteModelCreateFromFileWithErrorReporter(model_path, nullptr, nullptr);
}

TfLiteModel* TfLiteModelCreateWithErrorReporter(const void* model_data, size_t model_size,
                                                void (*reporter)(void* user_data, const char* format, va_list args),
                                                void* user_data) {
  // The model is held by a smart pointer until release() passes it to the caller, who frees it
  // with TfLiteModelDelete.
  return guarded(wt::Reporter(reporter, user_data), static_cast<TfLiteModel*>(nullptr),
                 [&] { return wt::readModel(model_data, model_size).release(); });
}

TfLiteModel* TfLiteModelCreateFromFileWithErrorReporter(const char* model_path,
                                                        void (*reporter)(void* user_data, const char* format,
                                                                         va_list args),
                                                        void* user_data) {
  // Built before the path check so that the complaint about a null path also reaches the caller's
  // reporter.
  const wt::Reporter log(reporter, user_data);
  if (!model_path) {
    log.report("no model path was given");
    return nullptr;
  }
  return guarded(log, static_cast<TfLiteModel*>(nullptr), [&] { return wt::readModelFile(model_path).release(); });
}

// Deleting null does nothing, so the caller may pass on the result of a failed create.
void TfLiteModelDelete(TfLiteModel* model) { delete model; }

TfLiteInterpreterOptions* TfLiteInterpreterOptionsCreate(void) {
  // The nothrow form gives null when memory runs out, instead of letting bad_alloc cross the C
  // boundary.
  return new (std::nothrow) TfLiteInterpreterOptions();
}

TfLiteInterpreterOptions* TfLiteInterpreterOptionsCopy(const TfLiteInterpreterOptions* from) {
  if (!from) return nullptr;
  // Copying can allocate and so throw, which is why it runs guarded. A failure goes to a default
  // Reporter, not to the one set in `from`.
  return guarded(wt::Reporter(), static_cast<TfLiteInterpreterOptions*>(nullptr),
                 [&] { return new TfLiteInterpreterOptions(*from); });
}

void TfLiteInterpreterOptionsDelete(TfLiteInterpreterOptions* options) { delete options; }

void TfLiteInterpreterOptionsSetNumThreads(TfLiteInterpreterOptions* options, int32_t num_threads) {
  if (options) options->threads = num_threads;
}

void TfLiteInterpreterOptionsAddDelegate(TfLiteInterpreterOptions* options, TfLiteOpaqueDelegate* delegate) {
  if (!options) return;
  // Uses the reporter set at this moment, so TfLiteInterpreterOptionsSetErrorReporter has to come
  // first for these messages to reach the caller's function.
  const wt::Reporter reporter(options->reporter, options->reporterData);
  // The function returns nothing, so the message is the one sign of a null delegate; the list
  // stays as it was.
  if (!delegate) {
    reporter.report("a null delegate was not added; the model runs on the CPU");
    return;
  }
  // Growing the list may throw. The bool is there because guarded needs a result type, and it is
  // dropped.
  guarded(reporter, false, [&] {
    options->delegates.push_back(delegate);
    return true;
  });
}

void TfLiteInterpreterOptionsSetErrorReporter(TfLiteInterpreterOptions* options,
                                              void (*reporter)(void* user_data, const char* format, va_list args),
                                              void* user_data) {
  if (!options) return;
  // Function and user data are replaced together, since the data is meant for that function alone.
  options->reporter = reporter;
  options->reporterData = user_data;
}

TfLiteInterpreter* TfLiteInterpreterCreate(const TfLiteModel* model, const TfLiteInterpreterOptions* optional_options) {
  const TfLiteInterpreterOptions defaults;
  // Without options the defaults apply. They live on this call's stack, so the interpreter must
  // not keep a reference to the options after creation.
  const TfLiteInterpreterOptions& options = optional_options ? *optional_options : defaults;
  const wt::Reporter reporter(options.reporter, options.reporterData);
  if (!model) {
    reporter.report("no model was given");
    return nullptr;
  }
  // A failure while building comes back as null plus a message; on success the caller owns the
  // interpreter and ends it with TfLiteInterpreterDelete.
  return guarded(reporter, static_cast<TfLiteInterpreter*>(nullptr),
                 [&] { return wt::createInterpreter(*model, options).release(); });
}

void TfLiteInterpreterDelete(TfLiteInterpreter* interpreter) { delete interpreter; }

int32_t TfLiteInterpreterGetInputTensorCount(const TfLiteInterpreter* interpreter) {
  return interpreter ? static_cast<int32_t>(interpreter->inputs.size()) : 0;
}

TfLiteTensor* TfLiteInterpreterGetInputTensor(const TfLiteInterpreter* interpreter, int32_t input_index) {
  // Negative indexes are refused before the cast, so the unsigned comparison sees the number the
  // caller gave. With 2 inputs, 0 and 1 pass, while 2 and -1 give null.
  if (!interpreter || input_index < 0 || static_cast<size_t>(input_index) >= interpreter->inputs.size()) return nullptr;
  return interpreter->inputs[static_cast<size_t>(input_index)];
}

TfLiteStatus TfLiteInterpreterResizeInputTensor(TfLiteInterpreter* interpreter, int32_t input_index,
                                                const int* input_dims, int32_t input_dims_size) {
  // The getter already covers a null interpreter and an index out of range; both arrive here as a
  // null input.
  TfLiteTensor* input = TfLiteInterpreterGetInputTensor(interpreter, input_index);
  // A null dims pointer is accepted with size 0, which makes an empty shape, that of a scalar.
  if (!input || input_dims_size < 0 || (input_dims_size > 0 && !input_dims)) {
    // The reporter lives in the interpreter, so with a null interpreter the status is the only
    // answer.
    if (interpreter) interpreter->reporter.report("ResizeInputTensor: no input %d with such a shape", input_index);
    return kTfLiteError;
  }
  return guarded(interpreter->reporter, kTfLiteError, [&] {
    // The shape is built from the caller's array here, inside the guard, since building it may
    // allocate.
    wt::resizeInput(*interpreter, *input, wt::Shape(input_dims, input_dims + input_dims_size));
    return kTfLiteOk;
  });
}

TfLiteStatus TfLiteInterpreterAllocateTensors(TfLiteInterpreter* interpreter) {
  if (!interpreter) return kTfLiteError;
  // allocate signals failure by throwing, so getting past it means success; invoke below works the
  // same way.
  return guarded(interpreter->reporter, kTfLiteError, [&] {
    wt::allocate(*interpreter);
    return kTfLiteOk;
  });
}

TfLiteStatus TfLiteInterpreterInvoke(TfLiteInterpreter* interpreter) {
  if (!interpreter) return kTfLiteError;
  return guarded(interpreter->reporter, kTfLiteError, [&] {
    wt::invoke(*interpreter);
    return kTfLiteOk;
  });
}

int32_t TfLiteInterpreterGetOutputTensorCount(const TfLiteInterpreter* interpreter) {
  return interpreter ? static_cast<int32_t>(interpreter->outputs.size()) : 0;
}

const TfLiteTensor* TfLiteInterpreterGetOutputTensor(const TfLiteInterpreter* interpreter, int32_t output_index) {
  if (!interpreter || output_index < 0 || static_cast<size_t>(output_index) >= interpreter->outputs.size())
    return nullptr;
  return interpreter->outputs[static_cast<size_t>(output_index)];
}

TfLiteTensor* TfLiteInterpreterGetTensor(const TfLiteInterpreter* interpreter, int index) {
  // The index counts through the interpreter's whole tensor list, not through its inputs or
  // outputs. The interpreter keeps ownership, so the caller must not delete the result.
  if (!interpreter || index < 0 || static_cast<size_t>(index) >= interpreter->tensors.size()) return nullptr;
  return interpreter->tensors[static_cast<size_t>(index)].get();
}

TfLiteType TfLiteTensorType(const TfLiteTensor* tensor) { return tensor ? tensor->type : kTfLiteNoType; }

int32_t TfLiteTensorNumDims(const TfLiteTensor* tensor) {
  // A scalar has 0 dimensions, so -1 is what tells a null tensor from it.
  return tensor ? static_cast<int32_t>(tensor->dims.size()) : -1;
}

int32_t TfLiteTensorDim(const TfLiteTensor* tensor, int32_t dim_index) {
  // A real dimension may be 0, so -1 marks a null tensor or an index out of range.
  if (!tensor || dim_index < 0 || static_cast<size_t>(dim_index) >= tensor->dims.size()) return -1;
  return tensor->dims[static_cast<size_t>(dim_index)];
}

size_t TfLiteTensorByteSize(const TfLiteTensor* tensor) { return tensor ? tensor->bytes : 0; }

void* TfLiteTensorData(const TfLiteTensor* tensor) { return tensor ? tensor->data : nullptr; }

// The text belongs to the tensor; the pointer is good only while the tensor lives and its name is
// unchanged.
const char* TfLiteTensorName(const TfLiteTensor* tensor) { return tensor ? tensor->name.c_str() : nullptr; }

TfLiteQuantizationParams TfLiteTensorQuantizationParams(const TfLiteTensor* tensor) {
  // Scale 0 tells the caller that there is no per-tensor quantisation, as a usable scale is above
  // 0.
  if (!tensor || !tensor->quantisation) return {0.0f, 0};
  return {tensor->quantisation->scale, tensor->quantisation->zeroPoint};
}

TfLiteStatus TfLiteTensorCopyFromBuffer(TfLiteTensor* tensor, const void* input_data, size_t input_data_size) {
  // The size must match exactly, so a partial copy is refused and nothing is written. Constant
  // tensors are refused too, as they hold the model's own values.
  if (!tensor || !tensor->data || tensor->constant || input_data_size != tensor->bytes ||
      (input_data_size > 0 && !input_data))
    return kTfLiteError;
  // memcpy must not be given a null pointer even for 0 bytes, and the check above lets null
  // through for an empty tensor.
  if (input_data_size > 0) std::memcpy(tensor->data, input_data, input_data_size);
  return kTfLiteOk;
}

TfLiteStatus TfLiteTensorCopyToBuffer(const TfLiteTensor* output_tensor, void* output_data, size_t output_data_size) {
  // Unlike the copy in the other direction, constant tensors are allowed here, since they are only
  // read.
  if (!output_tensor || !output_tensor->data || output_data_size != output_tensor->bytes ||
      (output_data_size > 0 && !output_data))
    return kTfLiteError;
  if (output_data_size > 0) std::memcpy(output_data, output_tensor->data, output_data_size);
  return kTfLiteOk;
}

}  // extern "C"
