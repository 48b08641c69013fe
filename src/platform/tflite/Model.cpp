/*
 * Turns the bytes of a model, from memory or from a file, into a TfLiteModel whose tables can be
 * followed without further range checks on the indices covered here. The FlatBuffers verifier runs
 * first, since the root may be read only once the offsets are known to be valid. After that the
 * version, the first subgraph and the indices from it into tensors, buffers and operator codes are
 * checked. Reading from a file goes through the same path as reading from memory and then hands
 * the storage to the model.
 */
#include "Model.h"

#include <cstdio>
#include <cstring>

namespace wreckroom::tflite {
namespace {

constexpr std::size_t kAlignment = 16;

// An absent FlatBuffers vector is a null pointer and counts as empty here, which lets the loops
// below skip it.
template <class Vector>
std::size_t sizeOf(const Vector* v) {
  return v ? v->size() : 0;
}

// With 5 tensors the indices 0 to 4 pass. Where optional entries are allowed, -1 passes too, as
// the mark of an input left out.
void checkIndices(const flatbuffers::Vector<std::int32_t>* indices, std::size_t tensorCount, bool optionalAllowed,
                  const char* what) {
  if (!indices) return;
  for (const std::int32_t i : *indices) {
    if (optionalAllowed && i == -1) continue;
    if (i < 0 || static_cast<std::size_t>(i) >= tensorCount)
      throw ModelError(std::string(what) + " refers to tensor " + std::to_string(i) + ", but there are only " +
                       std::to_string(tensorCount) + " tensors");
  }
}

// The verifier does not know that a number in one table is an index into another, so those are
// compared with the table sizes here. Later subgraphs are not looked at.
void checkStructure(const schema::Model& model) {
  if (model.version() != static_cast<std::uint32_t>(kSchemaVersion))
    throw ModelError("model provided is schema version " + std::to_string(model.version()) +
                     " not equal to supported version " + std::to_string(kSchemaVersion));
  if (sizeOf(model.subgraphs()) == 0) throw ModelError("the model has no subgraph");
  const schema::SubGraph* graph = model.subgraphs()->Get(0);
  if (!graph) throw ModelError("the model's first subgraph is missing");
  const std::size_t tensorCount = sizeOf(graph->tensors());
  const std::size_t bufferCount = sizeOf(model.buffers());
  const std::size_t codeCount = sizeOf(model.operator_codes());
  for (std::size_t t = 0; t < tensorCount; ++t) {
    const schema::Tensor* tensor = graph->tensors()->Get(static_cast<flatbuffers::uoffset_t>(t));
    if (!tensor) throw ModelError("tensor " + std::to_string(t) + " is missing");
    if (tensor->buffer() >= bufferCount)
      throw ModelError("tensor " + std::to_string(t) + " refers to buffer " + std::to_string(tensor->buffer()) +
                       ", but there are only " + std::to_string(bufferCount) + " buffers");
  }
  for (std::size_t b = 0; b < bufferCount; ++b)
    if (!model.buffers()->Get(static_cast<flatbuffers::uoffset_t>(b)))
      throw ModelError("buffer " + std::to_string(b) + " is missing");
  for (std::size_t c = 0; c < codeCount; ++c)
    if (!model.operator_codes()->Get(static_cast<flatbuffers::uoffset_t>(c)))
      throw ModelError("operator code " + std::to_string(c) + " is missing");
  checkIndices(graph->inputs(), tensorCount, false, "the subgraph's inputs");
  checkIndices(graph->outputs(), tensorCount, false, "the subgraph's outputs");
  for (std::size_t o = 0; o < sizeOf(graph->operators()); ++o) {
    const schema::Operator* op = graph->operators()->Get(static_cast<flatbuffers::uoffset_t>(o));
    const std::string what = "operator " + std::to_string(o);
    if (!op) throw ModelError(what + " is missing");
    if (op->opcode_index() >= codeCount)
      throw ModelError(what + " uses operator code " + std::to_string(op->opcode_index()) + ", but there are only " +
                       std::to_string(codeCount));
    checkIndices(op->inputs(), tensorCount, true, (what + "'s inputs").c_str());
    checkIndices(op->outputs(), tensorCount, false, (what + "'s outputs").c_str());
  }
}

}  // namespace

std::unique_ptr<TfLiteModel> readModel(const void* bytes, std::size_t size) {
  if (!bytes || size == 0) throw ModelError("the model is empty");
  auto model = std::make_unique<TfLiteModel>();
  model->bytes = static_cast<const std::uint8_t*>(bytes);
  model->size = size;
  // Misaligned bytes are copied into the model's own storage; otherwise they are borrowed, and the
  // caller must keep them alive as long as the model.
  if (reinterpret_cast<std::uintptr_t>(bytes) % kAlignment != 0) {
    model->owned = allocateStorage(size);
    std::memcpy(model->owned.get(), bytes, size);
    model->bytes = reinterpret_cast<const std::uint8_t*>(model->owned.get());
  }
  flatbuffers::Verifier verifier(model->bytes, size);
  if (!schema::VerifyModelBuffer(verifier))
    throw ModelError("the model file is not a valid model: the FlatBuffers verifier refused it");
  model->root = schema::GetModel(model->bytes);
  checkStructure(*model->root);
  return model;
}

std::unique_ptr<TfLiteModel> readModelFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw ModelError("could not open '" + path + "'");
  std::string bytes;
  char chunk[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  // The error state has to be read before fclose, after which the stream may not be used. An empty
  // file is no read error; readModel refuses it.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw ModelError("could not read '" + path + "'");
  Storage owned = allocateStorage(bytes.size());
  std::memcpy(owned.get(), bytes.data(), bytes.size());
  std::unique_ptr<TfLiteModel> model = readModel(owned.get(), bytes.size());
  // Until here the model borrows from this storage. Taking it over keeps the bytes alive after the
  // return, and relies on the storage being aligned to kAlignment, so that readModel made no copy
  // of its own.
  model->owned = std::move(owned);
  return model;
}

}  // namespace wreckroom::tflite
