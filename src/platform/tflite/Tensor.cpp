/*
 * Supplies what the operators need to know about tensors: element sizes, names for messages,
 * element counts and buffers. There are two counts: the free elementCount checks a shape against a
 * limit, while the tensor's own multiplies its dimensions unchecked. Buffers from allocateStorage
 * are owned by the returned Storage, which frees them.
 */
#include "Tensor.h"

#include <cstring>
#include <new>

#include <xnnpack.h>

namespace wreckroom::tflite {

std::size_t elementSize(TfLiteType type) {
  switch (type) {
    case kTfLiteFloat32:
    case kTfLiteInt32: return 4;
    case kTfLiteUInt8:
    case kTfLiteInt8: return 1;
    default: return 0;
  }
}

bool is8Bit(TfLiteType type) { return type == kTfLiteUInt8 || type == kTfLiteInt8; }

const char* typeName(TfLiteType type) {
  switch (type) {
    case kTfLiteNoType: return "NOTYPE";
    case kTfLiteFloat32: return "FLOAT32";
    case kTfLiteInt32: return "INT32";
    case kTfLiteUInt8: return "UINT8";
    case kTfLiteInt64: return "INT64";
    case kTfLiteString: return "STRING";
    case kTfLiteBool: return "BOOL";
    case kTfLiteInt16: return "INT16";
    case kTfLiteComplex64: return "COMPLEX64";
    case kTfLiteInt8: return "INT8";
    case kTfLiteFloat16: return "FLOAT16";
    case kTfLiteFloat64: return "FLOAT64";
    case kTfLiteComplex128: return "COMPLEX128";
    case kTfLiteUInt64: return "UINT64";
    case kTfLiteResource: return "RESOURCE";
    case kTfLiteVariant: return "VARIANT";
    case kTfLiteUInt32: return "UINT32";
    case kTfLiteUInt16: return "UINT16";
    case kTfLiteInt4: return "INT4";
  }
  return "UNKNOWN";
}

std::string shapeText(const Shape& shape) {
  std::string text = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? "," : "") + std::to_string(shape[i]);
  return text + "]";
}

// Dividing the limit before multiplying keeps the product from wrapping. With limit 100, shape
// [10, 11] stops at 10 > 100 / 11 = 9. A zero dimension makes the count 0, yet later negative
// dimensions are still refused.
std::optional<std::size_t> elementCount(const Shape& shape, std::size_t limit) {
  std::size_t count = 1;
  for (const std::int32_t d : shape) {
    if (d < 0) return std::nullopt;
    if (d == 0) count = 0;
    else if (count > limit / static_cast<std::size_t>(d)) return std::nullopt;
    else count *= static_cast<std::size_t>(d);
  }
  return count;
}

Storage allocateStorage(std::size_t bytes) {
  constexpr std::size_t alignment = 64;
  // aligned_alloc wants a multiple of the alignment, so the padded size is rounded up: 100 becomes
  // 128.
  const std::size_t size = (bytes + XNN_EXTRA_BYTES + alignment - 1) / alignment * alignment;
  auto* p = static_cast<std::byte*>(std::aligned_alloc(alignment, size));
  if (!p) throw std::bad_alloc();
  std::memset(p, 0, size);
  return Storage(p);
}

}  // namespace wreckroom::tflite

// Gives 1 for a tensor without dimensions, a scalar. Negative or huge dimensions must have been
// ruled out before.
std::size_t TfLiteTensor::elementCount() const {
  std::size_t count = 1;
  for (const std::int32_t d : dims) count *= static_cast<std::size_t>(d);
  return count;
}
