/* Types shared by the model runtime's C API: status codes, tensor element types, quantisation
 * parameters and the opaque handles. Names and values follow the TensorFlow Lite 2.14 C API so a
 * genuine build of that library can stand in for this one without recompiling its users. */
#ifndef TENSORFLOW_LITE_C_C_API_TYPES_H_
#define TENSORFLOW_LITE_C_C_API_TYPES_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef SWIG
#define TFL_CAPI_EXPORT
#elif defined(TFL_STATIC_LIBRARY_BUILD)
#define TFL_CAPI_EXPORT
#else
#if defined(_WIN32)
#ifdef TFL_COMPILE_LIBRARY
#define TFL_CAPI_EXPORT __declspec(dllexport)
#else
#define TFL_CAPI_EXPORT __declspec(dllimport)
#endif
#else
#define TFL_CAPI_EXPORT __attribute__((visibility("default")))
#endif
#endif

/* The result of a call. */
typedef enum TfLiteStatus {
  kTfLiteOk = 0,
  /* Generally referring to an error in the runtime (i.e. interpreter). */
  kTfLiteError = 1,
  /* Generally referring to an error from a delegate. */
  kTfLiteDelegateError = 2,
  /* Generally referring to an error in the application program. */
  kTfLiteApplicationError = 3,
  /* Generally referring to serialized delegate data not being found. */
  kTfLiteDelegateDataNotFound = 4,
  /* Generally referring to data-writing issues in delegate serialization. */
  kTfLiteDelegateDataWriteError = 5,
  /* Generally referring to data-reading issues in delegate serialization. */
  kTfLiteDelegateDataReadError = 6,
  /* Generally referring to issues when the model has unresolved ops. */
  kTfLiteUnresolvedOps = 7,
  /* Generally referring to invocation cancelled by the user. */
  kTfLiteCancelled = 8,
} TfLiteStatus;

/* Element types of tensors. */
typedef enum {
  kTfLiteNoType = 0,
  kTfLiteFloat32 = 1,
  kTfLiteInt32 = 2,
  kTfLiteUInt8 = 3,
  kTfLiteInt64 = 4,
  kTfLiteString = 5,
  kTfLiteBool = 6,
  kTfLiteInt16 = 7,
  kTfLiteComplex64 = 8,
  kTfLiteInt8 = 9,
  kTfLiteFloat16 = 10,
  kTfLiteFloat64 = 11,
  kTfLiteComplex128 = 12,
  kTfLiteUInt64 = 13,
  kTfLiteResource = 14,
  kTfLiteVariant = 15,
  kTfLiteUInt32 = 16,
  kTfLiteUInt16 = 17,
  kTfLiteInt4 = 18,
} TfLiteType;

/* Legacy per-tensor affine quantisation: real_value = scale * (quantized_value - zero_point). */
typedef struct TfLiteQuantizationParams {
  float scale;
  int32_t zero_point;
} TfLiteQuantizationParams;

/* Opaque handles. */
typedef struct TfLiteModel TfLiteModel;
typedef struct TfLiteInterpreterOptions TfLiteInterpreterOptions;
typedef struct TfLiteInterpreter TfLiteInterpreter;
typedef struct TfLiteTensor TfLiteTensor;
typedef struct TfLiteDelegate TfLiteDelegate;
typedef struct TfLiteOpaqueDelegateStruct TfLiteOpaqueDelegateStruct;
#if TFLITE_WITH_STABLE_ABI || TFLITE_USE_OPAQUE_DELEGATE
typedef TfLiteOpaqueDelegateStruct TfLiteOpaqueDelegate;
#else
typedef struct TfLiteDelegate TfLiteOpaqueDelegate;
#endif

#ifdef __cplusplus
}
#endif

#endif /* TENSORFLOW_LITE_C_C_API_TYPES_H_ */
