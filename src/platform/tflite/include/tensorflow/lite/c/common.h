/* Types used by the C API and by delegates. This runtime keeps tensors and delegates opaque: they
 * are reached only through the functions of c_api.h and the delegate headers. */
#ifndef TENSORFLOW_LITE_C_COMMON_H_
#define TENSORFLOW_LITE_C_COMMON_H_

#include "tensorflow/lite/c/c_api_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The index of an optional operator input that is left out. */
#define kTfLiteOptionalTensor (-1)

#ifdef __cplusplus
}
#endif

#endif /* TENSORFLOW_LITE_C_COMMON_H_ */
