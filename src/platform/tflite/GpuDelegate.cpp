// The GPU delegate library. These machines have no GPU, so no delegate is ever made; callers run
// on the CPU instead.
#include "tensorflow/lite/delegates/gpu/delegate.h"

extern "C" {

TfLiteGpuDelegateOptionsV2 TfLiteGpuDelegateOptionsV2Default(void) {
  TfLiteGpuDelegateOptionsV2 options{};
  options.is_precision_loss_allowed = -1;  // -1: not set by the caller
  options.inference_preference = TFLITE_GPU_INFERENCE_PREFERENCE_FAST_SINGLE_ANSWER;
  options.inference_priority1 = TFLITE_GPU_INFERENCE_PRIORITY_MAX_PRECISION;
  options.inference_priority2 = TFLITE_GPU_INFERENCE_PRIORITY_AUTO;
  options.inference_priority3 = TFLITE_GPU_INFERENCE_PRIORITY_AUTO;
  options.experimental_flags = TFLITE_GPU_EXPERIMENTAL_FLAGS_ENABLE_QUANT;
  options.max_delegated_partitions = 1;
  options.serialization_dir = nullptr;
  options.model_token = nullptr;
  return options;
}

TfLiteDelegate* TfLiteGpuDelegateV2Create(const TfLiteGpuDelegateOptionsV2* /*options*/) { return nullptr; }

void TfLiteGpuDelegateV2Delete(TfLiteDelegate* /*delegate*/) {}

}  // extern "C"
