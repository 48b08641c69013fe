// The runtime's tensor: what the C API's opaque TfLiteTensor handle points at.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tensorflow/lite/c/c_api_types.h"

namespace wreckroom::tflite {

using Shape = std::vector<std::int32_t>;

// Bytes per element of the types the runtime runs; 0 for every other type.
std::size_t elementSize(TfLiteType type);
const char* typeName(TfLiteType type);
std::string shapeText(const Shape& shape);

// Scale and zero point of a tensor quantised per tensor.
struct Quantisation {
  float scale = 0;
  std::int32_t zeroPoint = 0;
  float dequantise(std::int32_t q) const { return scale * static_cast<float>(q - zeroPoint); }
};

// A tensor quantised per channel: one scale and zero point for each index along `axis`.
struct ChannelQuantisation {
  std::vector<float> scales;
  std::vector<std::int32_t> zeroPoints;
  std::int32_t axis = 0;
};

// The 8-bit types are uint8 (0..255) and int8 (-128..127).
bool is8Bit(TfLiteType type);
// The value of a byte of an 8-bit tensor.
inline std::int32_t byteValue(TfLiteType type, std::uint8_t byte) {
  return type == kTfLiteInt8 ? static_cast<std::int8_t>(byte) : byte;
}

struct FreeDeleter {
  void operator()(std::byte* p) const { std::free(p); }
};
using Storage = std::unique_ptr<std::byte, FreeDeleter>;

}  // namespace wreckroom::tflite

struct TfLiteTensor {
  int index = 0;  // in the model's tensor list
  std::string name;
  TfLiteType type = kTfLiteNoType;
  wreckroom::tflite::Shape dims;
  // Exactly one scale and one zero point in the file: what TfLiteTensorQuantizationParams reports.
  std::optional<wreckroom::tflite::Quantisation> quantisation;
  // More than one: quantised per channel (TfLiteTensorQuantizationParams reports none).
  std::optional<wreckroom::tflite::ChannelQuantisation> channelQuantisation;
  bool constant = false;  // data comes from the file and never changes
  std::byte* data = nullptr;
  std::size_t bytes = 0;
  wreckroom::tflite::Storage storage;

  std::size_t elementCount() const;
  template <class T>
  T* as() const {
    return reinterpret_cast<T*>(data);
  }
  template <class T>
  std::span<T> values() const {
    return {as<T>(), bytes / sizeof(T)};
  }
};

namespace wreckroom::tflite {

// Elements of a shape; nullopt when a dimension is negative or the count overflows the limit.
std::optional<std::size_t> elementCount(const Shape& shape, std::size_t limit);

// Zeroed storage of `bytes` bytes, aligned for any kernel, with room past the end that XNNPACK
// kernels may read.
Storage allocateStorage(std::size_t bytes);

}  // namespace wreckroom::tflite
