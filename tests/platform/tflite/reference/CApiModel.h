#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ArmnnReference.h"

struct TfLiteModel;
struct TfLiteInterpreterOptions;
struct TfLiteInterpreter;

namespace reference {

// A model run through the TensorFlow Lite C API, with inputs and outputs in the same form as the
// reference's so the two can be compared. Throws std::runtime_error when a call fails.
class CApiModel {
 public:
  CApiModel(std::vector<std::uint8_t> fileBytes, int threads);
  ~CApiModel();
  CApiModel(const CApiModel&) = delete;
  CApiModel& operator=(const CApiModel&) = delete;

  const std::vector<Tensor>& inputs() const { return m_inputs; }
  std::vector<std::string> outputNames() const;

  // Copies the inputs in and runs the model; outputs() then reads the results.
  void invoke(const std::vector<std::vector<std::uint8_t>>& inputBytes);
  std::map<std::string, Tensor> outputs() const;
  std::map<std::string, Tensor> run(const std::vector<std::vector<std::uint8_t>>& inputBytes) {
    invoke(inputBytes);
    return outputs();
  }

 private:
  void release();

  std::vector<std::uint8_t> m_file;  // the model reads from it for its whole life
  TfLiteModel* m_model = nullptr;
  TfLiteInterpreterOptions* m_options = nullptr;
  TfLiteInterpreter* m_interpreter = nullptr;
  std::vector<Tensor> m_inputs;
};

}  // namespace reference
