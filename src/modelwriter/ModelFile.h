// Model files to and from the schema's object form, shared by the writer's units.
#pragma once
#include <tflite_schema/model_generated.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace wreckroom::modelwriter {

namespace schema = wreckroom::tflite_schema;

std::vector<std::uint8_t> pack(const schema::ModelT& model);
// Throws std::runtime_error on a file that is not a valid model or has no subgraph.
std::unique_ptr<schema::ModelT> unpack(std::span<const std::uint8_t> bytes);

}  // namespace wreckroom::modelwriter
