#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// An independent reading of a model file: Arm NN's model-file parser and its reference (CpuRef)
// backend. Tests and benchmarks compare the project's runtime against it; it is far too slow for
// anything else.
namespace reference {

enum class ElementType { Float32, UInt8, Int8, Int32, Other };

struct Tensor {
  std::string name;
  ElementType type = ElementType::Other;
  std::vector<std::uint32_t> shape;
  float scale = 0.0f;  // 0 when the tensor is not quantised
  std::int32_t zeroPoint = 0;
  std::vector<std::uint8_t> bytes;  // empty in the descriptions of inputs and outputs

  std::size_t elementCount() const;
  // The values of a float32 tensor, or the real values of a quantised one.
  std::vector<float> realValues() const;
};

// A whole file; throws std::runtime_error when it cannot be read.
std::vector<std::uint8_t> readFile(const std::string& path);

// One model, parsed and optimised for CpuRef once, run as often as wanted. Throws
// std::runtime_error on any failure, and names the backend folder when CpuRef is not found there.
class ArmnnModel {
 public:
  explicit ArmnnModel(const std::string& path);
  // With `postProcessInputNames`, the first inputs of the detection post-processing operator are
  // outputs too, after the file's own and under these names. (Arm NN's parser cannot take a file
  // whose post-processing results are not its only outputs, so they are tapped here instead.)
  explicit ArmnnModel(const std::vector<std::uint8_t>& fileBytes,
                      const std::vector<std::string>& postProcessInputNames = {});
  ~ArmnnModel();
  ArmnnModel(const ArmnnModel&) = delete;
  ArmnnModel& operator=(const ArmnnModel&) = delete;

  // Subgraph 0's inputs and outputs in the file's order; bytes are empty.
  const std::vector<Tensor>& inputs() const;
  const std::vector<Tensor>& outputs() const;

  // One input buffer per input, in order, each exactly the input's byte size.
  std::map<std::string, Tensor> run(const std::vector<std::vector<std::uint8_t>>& inputBytes) const;

  // Multiply-accumulates of one run over the convolution and depthwise convolution layers.
  std::uint64_t multiplyAccumulates() const;

  // Where the dynamic CpuRef backend is looked for.
  static const char* backendFolder();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace reference
