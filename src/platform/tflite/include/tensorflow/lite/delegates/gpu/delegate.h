/* The GPU delegate's C API, as in TensorFlow Lite 2.14 (library "libtensorflowlite_gpu_delegate").
 * These machines have no GPU: TfLiteGpuDelegateV2Create returns NULL, and a caller then runs on
 * the CPU without adding a delegate. */
#ifndef TENSORFLOW_LITE_DELEGATES_GPU_DELEGATE_H_
#define TENSORFLOW_LITE_DELEGATES_GPU_DELEGATE_H_

#include <stdint.h>

#include "tensorflow/lite/c/common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Encapsulated compilation/runtime tradeoffs. */
enum TfLiteGpuInferenceUsage {
  /* Delegate will be used only once, therefore, bootstrap/init time should be taken into
   * account. */
  TFLITE_GPU_INFERENCE_PREFERENCE_FAST_SINGLE_ANSWER = 0,
  /* Prefer maximizing the throughput. Same delegate will be used repeatedly on multiple
   * inputs. */
  TFLITE_GPU_INFERENCE_PREFERENCE_SUSTAINED_SPEED = 1,
  /* Balance init latency and throughput. */
  TFLITE_GPU_INFERENCE_PREFERENCE_BALANCED = 2,
};

enum TfLiteGpuInferencePriority {
  /* AUTO priority is needed when a single priority is the most important factor. */
  TFLITE_GPU_INFERENCE_PRIORITY_AUTO = 0,
  TFLITE_GPU_INFERENCE_PRIORITY_MAX_PRECISION = 1,
  TFLITE_GPU_INFERENCE_PRIORITY_MIN_LATENCY = 2,
  TFLITE_GPU_INFERENCE_PRIORITY_MIN_MEMORY_USAGE = 3,
};

/* Bit mask of experimental flags. */
enum TfLiteGpuExperimentalFlags {
  TFLITE_GPU_EXPERIMENTAL_FLAGS_NONE = 0,
  /* Enables inference on quantized models with the delegate (on in the defaults). */
  TFLITE_GPU_EXPERIMENTAL_FLAGS_ENABLE_QUANT = 1 << 0,
  /* Enforces execution with the provided backend. */
  TFLITE_GPU_EXPERIMENTAL_FLAGS_CL_ONLY = 1 << 1,
  TFLITE_GPU_EXPERIMENTAL_FLAGS_GL_ONLY = 1 << 2,
  /* Enables serialization of GPU kernels and model data. */
  TFLITE_GPU_EXPERIMENTAL_FLAGS_ENABLE_SERIALIZATION = 1 << 3,
};

/* Always start from TfLiteGpuDelegateOptionsV2Default(): fields may be added. */
typedef struct {
  /* When zero, computations are carried out in maximal possible precision. */
  int32_t is_precision_loss_allowed;
  /* One of TfLiteGpuInferenceUsage. */
  int32_t inference_preference;
  /* Ordered priorities (TfLiteGpuInferencePriority); priority n matters more than n + 1. */
  int32_t inference_priority1;
  int32_t inference_priority2;
  int32_t inference_priority3;
  /* Bit mask of TfLiteGpuExperimentalFlags. */
  int64_t experimental_flags;
  /* Most graph partitions handed to the GPU. */
  int32_t max_delegated_partitions;
  /* Directory for serialized data (NUL-terminated), or NULL for none. */
  const char* serialization_dir;
  /* Unique token of the model for serialized data (NUL-terminated), or NULL for none. */
  const char* model_token;
#ifdef TFLITE_DEBUG_DELEGATE
  /* First and last node indices handed to the delegate, for debugging. */
  int first_delegate_node_index;
  int last_delegate_node_index;
#endif
} TfLiteGpuDelegateOptionsV2;

/* The default options: precision loss -1 (unset), fast single answer, priorities max precision /
 * auto / auto, quantised models enabled, one partition, no serialization. */
TFL_CAPI_EXPORT TfLiteGpuDelegateOptionsV2 TfLiteGpuDelegateOptionsV2Default(void);

/* A new GPU delegate, or NULL when none can be made (always here: there is no GPU). */
TFL_CAPI_EXPORT TfLiteDelegate* TfLiteGpuDelegateV2Create(const TfLiteGpuDelegateOptionsV2* options);

/* Destroys a delegate made by TfLiteGpuDelegateV2Create; NULL is ignored. */
TFL_CAPI_EXPORT void TfLiteGpuDelegateV2Delete(TfLiteDelegate* delegate);

#ifdef __cplusplus
}
#endif

#endif /* TENSORFLOW_LITE_DELEGATES_GPU_DELEGATE_H_ */
