/*
 * Wraps the TensorFlow Lite C API so that a model's tensors come out in the same Tensor form as
 * the reference's. The constructor creates model, options and interpreter, allocates the tensors
 * and records the input descriptions. invoke() copies inputs in and runs, and outputs() copies
 * results out, so outputs() is meaningful only after a successful invoke(). The object owns the
 * three C handles, and release() is the one place that frees them.
 */
#include "CApiModel.h"

#include <tensorflow/lite/c/c_api.h>

#include <cstring>
#include <stdexcept>

namespace reference {
namespace {

ElementType elementType(TfLiteType type) {
  switch (type) {
    case kTfLiteFloat32:
      return ElementType::Float32;
    case kTfLiteUInt8:
      return ElementType::UInt8;
    case kTfLiteInt8:
      return ElementType::Int8;
    case kTfLiteInt32:
      return ElementType::Int32;
    default:
      return ElementType::Other;
  }
}

// Leaves bytes empty; outputs() fills them, while input descriptions stay without data.
Tensor describe(const TfLiteTensor* tensor) {
  Tensor t;
  t.name = TfLiteTensorName(tensor);
  t.type = elementType(TfLiteTensorType(tensor));
  for (int32_t i = 0; i < TfLiteTensorNumDims(tensor); ++i)
    t.shape.push_back(static_cast<std::uint32_t>(TfLiteTensorDim(tensor, i)));
  const TfLiteQuantizationParams q = TfLiteTensorQuantizationParams(tensor);
  t.scale = q.scale;
  t.zeroPoint = q.zero_point;
  return t;
}

}  // namespace

// The bytes move into m_file before the model is created from them, because the model refers to
// that buffer instead of copying it.
CApiModel::CApiModel(std::vector<std::uint8_t> fileBytes, int threads) : m_file(std::move(fileBytes)) {
  m_model = TfLiteModelCreate(m_file.data(), m_file.size());
  if (!m_model) throw std::runtime_error("TfLiteModelCreate refused the model");
  m_options = TfLiteInterpreterOptionsCreate();
  TfLiteInterpreterOptionsSetNumThreads(m_options, threads);
  m_interpreter = TfLiteInterpreterCreate(m_model, m_options);
  if (!m_interpreter) {
    // A constructor that throws does not get its destructor run, so what was created so far must
    // be freed by hand.
    release();
    throw std::runtime_error("TfLiteInterpreterCreate refused the model");
  }
  if (TfLiteInterpreterAllocateTensors(m_interpreter) != kTfLiteOk) {
    release();
    throw std::runtime_error("TfLiteInterpreterAllocateTensors failed");
  }
  // Done after allocation, when the tensors' shapes are settled.
  for (int32_t i = 0; i < TfLiteInterpreterGetInputTensorCount(m_interpreter); ++i)
    m_inputs.push_back(describe(TfLiteInterpreterGetInputTensor(m_interpreter, i)));
}

CApiModel::~CApiModel() { release(); }

// The interpreter goes first, as it was built from the model. Clearing the pointers keeps a later
// call from freeing the same handles twice.
void CApiModel::release() {
  TfLiteInterpreterDelete(m_interpreter);
  TfLiteInterpreterOptionsDelete(m_options);
  TfLiteModelDelete(m_model);
  m_interpreter = nullptr;
  m_options = nullptr;
  m_model = nullptr;
}

void CApiModel::invoke(const std::vector<std::vector<std::uint8_t>>& inputBytes) {
  if (inputBytes.size() != m_inputs.size())
    throw std::runtime_error("the model has " + std::to_string(m_inputs.size()) + " inputs, " +
                             std::to_string(inputBytes.size()) + " were given");
  for (std::size_t i = 0; i < inputBytes.size(); ++i) {
    TfLiteTensor* input = TfLiteInterpreterGetInputTensor(m_interpreter, static_cast<int32_t>(i));
    // The copy fails unless the buffer has exactly the tensor's byte size, hence the wording of
    // the error. Nothing has run at that point.
    if (TfLiteTensorCopyFromBuffer(input, inputBytes[i].data(), inputBytes[i].size()) != kTfLiteOk)
      throw std::runtime_error("input " + m_inputs[i].name + " takes " + std::to_string(TfLiteTensorByteSize(input)) +
                               " bytes, " + std::to_string(inputBytes[i].size()) + " were given");
  }
  if (TfLiteInterpreterInvoke(m_interpreter) != kTfLiteOk) throw std::runtime_error("TfLiteInterpreterInvoke failed");
}

// Keeps the model's own order, which the map from outputs() loses by sorting on names.
std::vector<std::string> CApiModel::outputNames() const {
  std::vector<std::string> names;
  for (int32_t i = 0; i < TfLiteInterpreterGetOutputTensorCount(m_interpreter); ++i)
    names.emplace_back(TfLiteTensorName(TfLiteInterpreterGetOutputTensor(m_interpreter, i)));
  return names;
}

std::map<std::string, Tensor> CApiModel::outputs() const {
  std::map<std::string, Tensor> results;
  for (int32_t i = 0; i < TfLiteInterpreterGetOutputTensorCount(m_interpreter); ++i) {
    const TfLiteTensor* output = TfLiteInterpreterGetOutputTensor(m_interpreter, i);
    Tensor t = describe(output);
    // The results are copied out, so they survive the next invoke().
    t.bytes.resize(TfLiteTensorByteSize(output));
    if (TfLiteTensorCopyToBuffer(output, t.bytes.data(), t.bytes.size()) != kTfLiteOk)
      throw std::runtime_error("output " + t.name + " could not be read");
    // std::move only casts here: the key is read from t.name before the assignment empties t.
    results[t.name] = std::move(t);
  }
  return results;
}

}  // namespace reference
