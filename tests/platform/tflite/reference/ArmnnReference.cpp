/*
 * Loads a TensorFlow Lite model into Arm NN, runs it on the CpuRef backend alone and hands the
 * results back as named tensors. The constructor does the costly work in a fixed order: parse,
 * describe the inputs and outputs, tap the post-processing inputs if asked, count
 * multiply-accumulates, optimise, load. run() then only checks sizes, binds buffers and executes
 * the loaded network. Binding lists and tensor descriptions are parallel: entry i of one belongs
 * to entry i of the other, so both must grow together. Models share one process-wide runtime, and
 * each unloads its own network from it.
 */
#include "ArmnnReference.h"

#include <armnn/ArmNN.hpp>
#include <armnn/LayerVisitorBase.hpp>
#include <armnnTfLiteParser/ITfLiteParser.hpp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace reference {
namespace {

const armnn::BackendId kCpuRef{"CpuRef"};
// Far above the parser's own binding ids (subgraph and tensor index).
constexpr armnn::LayerBindingId kTappedBindingIds = 1 << 24;

// Dynamic backends register themselves when a runtime is created and are dropped again when it is
// destroyed, so the whole process shares one runtime.
std::shared_ptr<armnn::IRuntime> sharedRuntime() {
  // If the lambda throws, the static stays uninitialised and the next call tries again, so later
  // models report a missing backend too.
  static const std::shared_ptr<armnn::IRuntime> runtime = [] {
    armnn::IRuntime::CreationOptions options;
    options.m_DynamicBackendsPath = ArmnnModel::backendFolder();
    std::shared_ptr<armnn::IRuntime> created(armnn::IRuntime::CreateRaw(options), armnn::IRuntime::Destroy);
    const armnn::BackendIdSet& found = created->GetDeviceSpec().GetSupportedBackends();
    // Checked here so that a missing backend is reported with its folder and the backends that did
    // register, before a model is even parsed.
    if (found.count(kCpuRef) == 0) {
      std::string names;
      for (const armnn::BackendId& id : found) names += " " + id.Get();
      throw std::runtime_error(std::string("Arm NN reference backend CpuRef was not found in ") +
                               ArmnnModel::backendFolder() + " (registered backends:" +
                               (names.empty() ? std::string(" none") : names) + "); install libarmnn-cpuref-backend22");
    }
    return created;
  }();
  return runtime;
}

ElementType elementType(armnn::DataType type) {
  switch (type) {
    case armnn::DataType::Float32:
      return ElementType::Float32;
    case armnn::DataType::QAsymmU8:
      return ElementType::UInt8;
    // The two int8 kinds differ in their zero point, which describe() carries separately, so one
    // element type serves both.
    case armnn::DataType::QAsymmS8:
    case armnn::DataType::QSymmS8:
      return ElementType::Int8;
    case armnn::DataType::Signed32:
      return ElementType::Int32;
    default:
      return ElementType::Other;
  }
}

Tensor describe(const std::string& name, const armnn::TensorInfo& info) {
  Tensor t;
  t.name = name;
  t.type = elementType(info.GetDataType());
  for (unsigned i = 0; i < info.GetNumDimensions(); ++i) t.shape.push_back(info.GetShape()[i]);
  // A per-channel tensor has no single scale to report; it keeps scale 0 and zero point 0, like an
  // unquantised one.
  if (info.IsQuantized() && !info.HasMultipleQuantizationScales()) {
    t.scale = info.GetQuantizationScale();
    t.zeroPoint = info.GetQuantizationOffset();
  }
  return t;
}

// Every output element of a convolution costs (weights / output channels) multiply-accumulates;
// that holds for plain (O·H·W·I weights) and depthwise (M·I·H·W weights, M·I outputs) alike.
class MacCounter : public armnn::LayerVisitorBase<armnn::VisitorNoThrowPolicy> {
 public:
  std::uint64_t total = 0;

  void VisitConvolution2dLayer(const armnn::IConnectableLayer* layer, const armnn::Convolution2dDescriptor& d,
                               const armnn::ConstTensor& weights, const armnn::Optional<armnn::ConstTensor>&,
                               const char*) override {
    add(*layer, weights, d.m_DataLayout);
  }
  void VisitDepthwiseConvolution2dLayer(const armnn::IConnectableLayer* layer,
                                        const armnn::DepthwiseConvolution2dDescriptor& d,
                                        const armnn::ConstTensor& weights, const armnn::Optional<armnn::ConstTensor>&,
                                        const char*) override {
    add(*layer, weights, d.m_DataLayout);
  }

 private:
  // A 1×5×5×6 output has 150 elements; with 6×3×3×3 = 162 weights each costs 162 / 6 = 27, which
  // adds 4050.
  void add(const armnn::IConnectableLayer& layer, const armnn::ConstTensor& weights, armnn::DataLayout layout) {
    const armnn::TensorInfo& out = layer.GetOutputSlot(0).GetTensorInfo();
    const unsigned channelAxis = layout == armnn::DataLayout::NHWC ? 3 : 1;
    const std::uint64_t channels = out.GetShape()[channelAxis];
    // Widened before multiplying, so that a large layer cannot overflow 32 bits.
    total += std::uint64_t{out.GetNumElements()} * (weights.GetNumElements() / channels);
  }
};

class PostProcessFinder : public armnn::LayerVisitorBase<armnn::VisitorNoThrowPolicy> {
 public:
  // Points into the visited network, so it is valid only while that network lives; null when no
  // such layer was met.
  const armnn::IConnectableLayer* found = nullptr;

  void VisitDetectionPostProcessLayer(const armnn::IConnectableLayer* layer,
                                      const armnn::DetectionPostProcessDescriptor&, const armnn::ConstTensor&,
                                      const char*) override {
    if (!found) found = layer;
  }
};

}  // namespace

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Stream-buffer iterators take the bytes as they are, where formatted reading would skip
  // whitespace. An empty file gives an empty vector, not an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The empty product is 1, so a scalar with no dimensions counts as one element; a dimension of 0
// makes the count 0.
std::size_t Tensor::elementCount() const {
  std::size_t n = 1;
  for (std::uint32_t d : shape) n *= d;
  return n;
}

// Reads elementCount() elements from bytes, so it needs a tensor filled by a run, not one of the
// descriptions from inputs() or outputs().
std::vector<float> Tensor::realValues() const {
  const std::size_t n = elementCount();
  std::vector<float> values(n);
  switch (type) {
    case ElementType::Float32:
      std::memcpy(values.data(), bytes.data(), n * sizeof(float));
      break;
    case ElementType::UInt8:
      // With scale 1/128 and zero point 128, byte 192 becomes (192 - 128) / 128 = 0.5.
      for (std::size_t i = 0; i < n; ++i) values[i] = scale * (static_cast<float>(bytes[i]) - zeroPoint);
      break;
    case ElementType::Int8:
      // The bytes are stored unsigned, so each is turned back into a signed value first: 0xF6 has
      // to count as -10, not as 246.
      for (std::size_t i = 0; i < n; ++i)
        values[i] = scale * (static_cast<float>(static_cast<std::int8_t>(bytes[i])) - zeroPoint);
      break;
    case ElementType::Int32:
      for (std::size_t i = 0; i < n; ++i) {
        std::int32_t v;
        std::memcpy(&v, bytes.data() + i * sizeof v, sizeof v);
        // Plain integers, such as a count or an index, have scale 0 and are passed through instead
        // of being multiplied to zero.
        values[i] = scale != 0.0f ? scale * static_cast<float>(v - zeroPoint) : static_cast<float>(v);
      }
      break;
    case ElementType::Other:
      throw std::runtime_error("tensor " + name + " has an element type without real values");
  }
  return values;
}

struct ArmnnModel::Impl {
  // Initialised before the constructor's body runs, so a missing backend stops construction before
  // any parsing.
  std::shared_ptr<armnn::IRuntime> runtime = sharedRuntime();
  armnn::NetworkId network = 0;
  std::vector<armnn::BindingPointInfo> inputBindings, outputBindings;
  std::vector<Tensor> inputs, outputs;
  std::uint64_t macs = 0;
};

const char* ArmnnModel::backendFolder() { return WR_ARMNN_BACKEND_DIR; }

ArmnnModel::ArmnnModel(const std::string& path) : ArmnnModel(readFile(path)) {}

ArmnnModel::ArmnnModel(const std::vector<std::uint8_t>& fileBytes,
                       const std::vector<std::string>& postProcessInputNames)
    : m_impl(std::make_unique<Impl>()) {
  // Loading comes last, so a failure in an earlier step leaves no network behind in the shared
  // runtime; the destructor would not run to unload it.
  Impl& m = *m_impl;
  try {
    armnnTfLiteParser::ITfLiteParserPtr parser = armnnTfLiteParser::ITfLiteParser::Create();
    armnn::INetworkPtr net = parser->CreateNetworkFromBinary(fileBytes);
    for (const std::string& name : parser->GetSubgraphInputTensorNames(0)) {
      m.inputBindings.push_back(parser->GetNetworkInputBindingInfo(0, name));
      m.inputs.push_back(describe(name, m.inputBindings.back().second));
    }
    for (const std::string& name : parser->GetSubgraphOutputTensorNames(0)) {
      m.outputBindings.push_back(parser->GetNetworkOutputBindingInfo(0, name));
      m.outputs.push_back(describe(name, m.outputBindings.back().second));
    }
    if (!postProcessInputNames.empty()) {
      // The tap has to happen before Optimize(), which works from the network as it stands at that
      // call.
      PostProcessFinder finder;
      net->Accept(finder);
      if (!finder.found) throw std::runtime_error("the model has no detection post-processing operator");
      if (postProcessInputNames.size() > finder.found->GetNumInputSlots())
        throw std::runtime_error("the post-processing operator has fewer inputs than names were given");
      // Name i goes to input slot i, so the names must follow the operator's own input order.
      for (unsigned i = 0; i < postProcessInputNames.size(); ++i) {
        // The network is ours to change; the visitor only hands out const views of its layers.
        auto* source = const_cast<armnn::IOutputSlot*>(finder.found->GetInputSlot(i).GetConnection());
        const armnn::LayerBindingId id = kTappedBindingIds + static_cast<armnn::LayerBindingId>(i);
        // An output slot can feed several layers, so the post-processing operator keeps its
        // connection and the new output layer reads the same tensor.
        source->Connect(net->AddOutputLayer(id, postProcessInputNames[i].c_str())->GetInputSlot(0));
        m.outputBindings.emplace_back(id, source->GetTensorInfo());
        m.outputs.push_back(describe(postProcessInputNames[i], source->GetTensorInfo()));
      }
    }
    MacCounter counter;
    net->Accept(counter);
    m.macs = counter.total;

    std::vector<std::string> messages;
    // CpuRef is the only backend offered: a layer it cannot take makes this fail instead of
    // quietly running elsewhere and spoiling the reference.
    armnn::IOptimizedNetworkPtr optimised =
        armnn::Optimize(*net, {kCpuRef}, m.runtime->GetDeviceSpec(), armnn::OptimizerOptions(),
                        armnn::Optional<std::vector<std::string>&>(messages));
    if (!optimised) {
      std::string all;
      for (const std::string& msg : messages) all += " " + msg;
      throw std::runtime_error("Arm NN could not optimise the model for CpuRef:" + all);
    }
    std::string error;
    // Writes the id that run() and the destructor use into m.network. The runtime errors thrown in
    // this block are not armnn::Exception, so they pass the handler below unchanged.
    if (m.runtime->LoadNetwork(m.network, std::move(optimised), error) != armnn::Status::Success)
      throw std::runtime_error("Arm NN could not load the model: " + error);
  } catch (const armnn::Exception& e) {
    throw std::runtime_error(std::string("Arm NN rejected the model: ") + e.what());
  }
}

// Only the network goes; the runtime stays up for other models.
ArmnnModel::~ArmnnModel() { m_impl->runtime->UnloadNetwork(m_impl->network); }

const std::vector<Tensor>& ArmnnModel::inputs() const { return m_impl->inputs; }
const std::vector<Tensor>& ArmnnModel::outputs() const { return m_impl->outputs; }
std::uint64_t ArmnnModel::multiplyAccumulates() const { return m_impl->macs; }

std::map<std::string, Tensor> ArmnnModel::run(const std::vector<std::vector<std::uint8_t>>& inputBytes) const {
  const Impl& m = *m_impl;
  if (inputBytes.size() != m.inputBindings.size())
    throw std::runtime_error("the model has " + std::to_string(m.inputBindings.size()) + " inputs, " +
                             std::to_string(inputBytes.size()) + " were given");
  armnn::InputTensors in;
  for (std::size_t i = 0; i < inputBytes.size(); ++i) {
    const armnn::TensorInfo& info = m.inputBindings[i].second;
    if (inputBytes[i].size() != info.GetNumBytes())
      throw std::runtime_error("input " + m.inputs[i].name + " takes " + std::to_string(info.GetNumBytes()) +
                               " bytes, " + std::to_string(inputBytes[i].size()) + " were given");
    // ConstTensor keeps a pointer, not a copy: the caller's buffers have to stay put until
    // EnqueueWorkload() returns.
    in.emplace_back(m.inputBindings[i].first, armnn::ConstTensor(info, inputBytes[i].data()));
  }
  std::map<std::string, Tensor> results;
  armnn::OutputTensors out;
  for (std::size_t i = 0; i < m.outputBindings.size(); ++i) {
    // The copied description supplies name, type, shape and quantisation. A std::map never moves
    // its elements, so t stays valid while later outputs are inserted.
    Tensor& t = results[m.outputs[i].name] = m.outputs[i];
    // Sized before its address is taken below; resizing afterwards could leave Arm NN writing to
    // freed memory.
    t.bytes.resize(m.outputBindings[i].second.GetNumBytes());
    out.emplace_back(m.outputBindings[i].first, armnn::Tensor(m.outputBindings[i].second, t.bytes.data()));
  }
  try {
    if (m.runtime->EnqueueWorkload(m.network, in, out) != armnn::Status::Success)
      throw std::runtime_error("Arm NN failed to run the model");
  } catch (const armnn::Exception& e) {
    throw std::runtime_error(std::string("Arm NN failed to run the model: ") + e.what());
  }
  return results;
}

}  // namespace reference
