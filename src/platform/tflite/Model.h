// A model file checked and held for the interpreters made from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <tflite_schema/model_generated.h>

#include "Reporter.h"
#include "Tensor.h"

namespace wreckroom::tflite {

namespace schema = wreckroom::tflite_schema;

// The version of the file format that is read.
constexpr int kSchemaVersion = 3;

}  // namespace wreckroom::tflite

struct TfLiteModel {
  wreckroom::tflite::Storage owned;  // the file's bytes, when the model holds them itself
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  const wreckroom::tflite::schema::Model* root = nullptr;
};

namespace wreckroom::tflite {

// Checks the bytes with the FlatBuffers verifier and the indices between the file's tables (the
// subgraph that runs, its tensors, buffers and operator codes). Throws ModelError. The bytes are
// borrowed unless they are not aligned well enough to be read in place, in which case they are
// copied.
std::unique_ptr<TfLiteModel> readModel(const void* bytes, std::size_t size);
std::unique_ptr<TfLiteModel> readModelFile(const std::string& path);

}  // namespace wreckroom::tflite
