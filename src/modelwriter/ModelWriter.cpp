/*
 * Assembles TensorFlow Lite models in memory as schema objects, turns them into file bytes, and
 * reads such bytes back to inspect or cut down a model. ModelBuilder's methods append to one
 * subgraph held in State. Creating a tensor or constant returns its index, which later calls take
 * as operands, so an operator's tensors have to exist before it is added. Operators stay in the
 * order of the calls, which must be an order they can run in. The free functions at the end work
 * on finished bytes instead: they unpack the model, then read it or change and repack it.
 */
#include "modelwriter/ModelWriter.h"

#include <flatbuffers/flexbuffers.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "ModelFile.h"

namespace wreckroom::modelwriter {

namespace {

constexpr std::uint32_t kSchemaVersion = 3;
constexpr std::int32_t kFirstExtendedCode = 127;  // codes from here on live only in builtin_code

// These casts rely on the writer's enums having the same numeric values as the schema's, so a new
// enumerator has to take the schema's number.
schema::ActivationFunctionType activation(Activation a) { return static_cast<schema::ActivationFunctionType>(a); }
schema::Padding padding(Padding p) { return static_cast<schema::Padding>(p); }

}  // namespace

// The bytes are copied out because the builder frees its buffer when it goes out of scope.
std::vector<std::uint8_t> pack(const schema::ModelT& model) {
  flatbuffers::FlatBufferBuilder builder;
  schema::FinishModelBuffer(builder, schema::Model::Pack(builder, &model));
  return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

std::unique_ptr<schema::ModelT> unpack(std::span<const std::uint8_t> bytes) {
  // Checking comes first, since unpacking follows the offsets stored in the file without testing
  // them.
  flatbuffers::Verifier verifier(bytes.data(), bytes.size());
  if (!schema::VerifyModelBuffer(verifier)) throw std::runtime_error("not a valid model file");
  auto model = schema::UnPackModel(bytes.data());
  // Lets the callers use subgraphs[0] without a check of their own.
  if (model->subgraphs.empty()) throw std::runtime_error("the model has no subgraph");
  return model;
}

// Writes the options as a FlexBuffers map, the form in which the post-processing operator takes
// them. They are looked up by key, so the spelling of the keys matters and their order does not.
std::vector<std::uint8_t> detectionOptionsBytes(const DetectionOptions& o) {
  flexbuffers::Builder fbb;
  fbb.Map([&] {
    fbb.Int("max_detections", o.maxDetections);
    fbb.Int("max_classes_per_detection", o.maxClassesPerDetection);
    fbb.Int("detections_per_class", o.detectionsPerClass);
    fbb.Bool("use_regular_nms", o.useRegularNms);
    fbb.Float("nms_score_threshold", o.nmsScoreThreshold);
    fbb.Float("nms_iou_threshold", o.nmsIouThreshold);
    fbb.Int("num_classes", o.numClasses);
    fbb.Float("y_scale", o.yScale);
    fbb.Float("x_scale", o.xScale);
    fbb.Float("h_scale", o.hScale);
    fbb.Float("w_scale", o.wScale);
  });
  // The buffer may be read only after Finish has completed it.
  fbb.Finish();
  return fbb.GetBuffer();
}

// Everything under construction. The model owns it all; the other two members only help to add to
// it.
struct ModelBuilder::State {
  schema::ModelT model;
  // Points into the model's only subgraph, which is held by unique_ptr and so stays where it is.
  schema::SubGraphT* graph = nullptr;
  // Index in operator_codes by builtin code and custom name; the name is empty for builtin
  // operators.
  std::map<std::pair<std::int32_t, std::string>, std::uint32_t> codes;

  // Returns the index for an operator kind, adding an entry on first use. A convolution, a
  // depthwise convolution and another convolution get 0, 1 and 0, so the table holds each kind
  // once.
  std::uint32_t code(std::int32_t builtin, const std::string& custom) {
    const auto key = std::make_pair(builtin, custom);
    if (const auto found = codes.find(key); found != codes.end()) return found->second;
    auto c = std::make_unique<schema::OperatorCodeT>();
    c->builtin_code = builtin;
    // The older field is a signed byte, so codes from 127 up are stored there as 127: 150 gives
    // 127 here and 150 in builtin_code, while 3 gives 3 in both.
    c->deprecated_builtin_code = static_cast<std::int8_t>(std::min(builtin, kFirstExtendedCode));
    c->custom_code = custom;
    model.operator_codes.push_back(std::move(c));
    const auto index = static_cast<std::uint32_t>(model.operator_codes.size() - 1);
    codes.emplace(key, index);
    return index;
  }

  // The returned reference stays valid as more operators are added, because the vector holds
  // pointers. Callers use it to attach the options.
  schema::OperatorT& addOperator(std::int32_t builtin, const std::string& custom, const std::vector<int>& inputs,
                                 const std::vector<int>& outputs) {
    auto op = std::make_unique<schema::OperatorT>();
    op->opcode_index = code(builtin, custom);
    op->inputs = inputs;
    op->outputs = outputs;
    graph->operators.push_back(std::move(op));
    return *graph->operators.back();
  }
};

ModelBuilder::ModelBuilder() : m_state(std::make_unique<State>()) {
  m_state->model.version = kSchemaVersion;
  m_state->model.description = "wreckroom model writer";
  // A tensor's buffer index is 0 unless constant sets it, so this empty buffer has to be the first
  // one pushed.
  m_state->model.buffers.push_back(std::make_unique<schema::BufferT>());  // buffer 0: no data
  m_state->model.subgraphs.push_back(std::make_unique<schema::SubGraphT>());
  m_state->graph = m_state->model.subgraphs.back().get();
}

// Defined here, where State is a complete type, as the unique_ptr needs for deleting it.
ModelBuilder::~ModelBuilder() = default;

// Appends a tensor without data and returns its index. Names are not checked for duplicates;
// operators refer to tensors by index alone.
int ModelBuilder::tensor(const std::string& name, TensorType type, const std::vector<std::int32_t>& shape,
                         std::optional<Quant> quant) {
  auto t = std::make_unique<schema::TensorT>();
  t->name = name;
  t->type = static_cast<schema::TensorType>(type);
  t->shape = shape;
  // One scale and one zero point stand for the whole tensor; without quant the tensor carries no
  // parameters at all.
  if (quant) {
    t->quantization = std::make_unique<schema::QuantizationParametersT>();
    t->quantization->scale = {quant->scale};
    t->quantization->zero_point = {quant->zeroPoint};
  }
  m_state->graph->tensors.push_back(std::move(t));
  return static_cast<int>(m_state->graph->tensors.size() - 1);
}

// Adds the tensor, then a buffer of its own for the data; the first constant gets buffer 1. The
// length is not compared with the shape, so the caller must pass exactly the bytes that type and
// shape call for.
int ModelBuilder::constant(const std::string& name, TensorType type, const std::vector<std::int32_t>& shape,
                           std::span<const std::uint8_t> bytes, std::optional<Quant> quant) {
  const int index = tensor(name, type, shape, quant);
  auto buffer = std::make_unique<schema::BufferT>();
  buffer->data.assign(bytes.begin(), bytes.end());
  m_state->model.buffers.push_back(std::move(buffer));
  m_state->graph->tensors.back()->buffer = static_cast<std::uint32_t>(m_state->model.buffers.size() - 1);
  return index;
}

// Copies the floats' bytes as they lie in memory: 3 values make 12 bytes.
int ModelBuilder::constant(const std::string& name, const std::vector<std::int32_t>& shape,
                           std::span<const float> values) {
  std::vector<std::uint8_t> bytes(values.size_bytes());
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return constant(name, TensorType::Float32, shape, bytes);
}

// The same for 32-bit integers, which serve as operands such as shapes and axes as well as for
// quantised values.
int ModelBuilder::constant(const std::string& name, const std::vector<std::int32_t>& shape,
                           std::span<const std::int32_t> values, std::optional<Quant> quant) {
  std::vector<std::uint8_t> bytes(values.size_bytes());
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return constant(name, TensorType::Int32, shape, bytes, quant);
}

namespace {

// Per-channel parameters: entry i of scales and zeroPoints applies to slice i along axis, so both
// lists should be as long as that dimension.
std::unique_ptr<schema::QuantizationParametersT> channelParameters(const ChannelQuant& quant) {
  auto q = std::make_unique<schema::QuantizationParametersT>();
  q->scale = quant.scales;
  q->zero_point = quant.zeroPoints;
  q->quantized_dimension = quant.axis;
  return q;
}

}  // namespace

// Creates the constant without parameters and then sets them on the last tensor. That works
// because the inner call appends exactly one.
int ModelBuilder::constant(const std::string& name, TensorType type, const std::vector<std::int32_t>& shape,
                           std::span<const std::uint8_t> bytes, const ChannelQuant& quant) {
  const int index = constant(name, type, shape, bytes);
  m_state->graph->tensors.back()->quantization = channelParameters(quant);
  return index;
}

int ModelBuilder::constant(const std::string& name, const std::vector<std::int32_t>& shape,
                           std::span<const std::int32_t> values, const ChannelQuant& quant) {
  const int index = constant(name, shape, values);
  m_state->graph->tensors.back()->quantization = channelParameters(quant);
  return index;
}

// For operators that need no options, such as the logistic function; builtin_options stays unset.
void ModelBuilder::op(Builtin code, const std::vector<int>& inputs, const std::vector<int>& outputs) {
  m_state->addOperator(static_cast<std::int32_t>(code), {}, inputs, outputs);
}

// All custom operators share one builtin code and are told apart by name, so State keeps a
// separate entry for each name. The option bytes are stored as given.
void ModelBuilder::custom(const std::string& code, const std::vector<int>& inputs, const std::vector<int>& outputs,
                          std::vector<std::uint8_t> options) {
  m_state->addOperator(static_cast<std::int32_t>(Builtin::Custom), code, inputs, outputs).custom_options =
      std::move(options);
}

namespace {

// The fields convolution and depthwise convolution options share.
template <class Options>
Options convOptions(const ConvOptions& o) {
  // Works for both generated types because they name these fields alike.
  Options options;
  options.padding = padding(o.padding);
  options.stride_h = o.strideH;
  options.stride_w = o.strideW;
  options.dilation_h_factor = o.dilationH;
  options.dilation_w_factor = o.dilationW;
  options.fused_activation_function = activation(o.activation);
  return options;
}

}  // namespace

// The input order is fixed by the operator: data, filter, bias. The output's shape is whatever the
// caller gave that tensor; it is not derived from stride and padding.
void ModelBuilder::conv2d(int input, int filter, int bias, int output, const ConvOptions& o) {
  m_state->addOperator(static_cast<std::int32_t>(Builtin::Conv2d), {}, {input, filter, bias}, {output})
      .builtin_options.Set(convOptions<schema::Conv2DOptionsT>(o));
}

void ModelBuilder::depthwiseConv2d(int input, int filter, int bias, int output, const ConvOptions& o) {
  auto options = convOptions<schema::DepthwiseConv2DOptionsT>(o);
  // The one field that plain convolution lacks, so the shared template cannot set it.
  options.depth_multiplier = o.depthMultiplier;
  m_state->addOperator(static_cast<std::int32_t>(Builtin::DepthwiseConv2d), {}, {input, filter, bias}, {output})
      .builtin_options.Set(std::move(options));
}

namespace {

// Average and maximum pooling share one options type. The window size is part of the options, so
// pooling has a single input tensor.
schema::Pool2DOptionsT poolOptions(const PoolOptions& o) {
  schema::Pool2DOptionsT options;
  options.padding = padding(o.padding);
  options.filter_height = o.filterH;
  options.filter_width = o.filterW;
  options.stride_h = o.strideH;
  options.stride_w = o.strideW;
  options.fused_activation_function = activation(o.activation);
  return options;
}

}  // namespace

void ModelBuilder::averagePool2d(int input, int output, const PoolOptions& options) {
  m_state->addOperator(static_cast<std::int32_t>(Builtin::AveragePool2d), {}, {input}, {output})
      .builtin_options.Set(poolOptions(options));
}

void ModelBuilder::maxPool2d(int input, int output, const PoolOptions& options) {
  m_state->addOperator(static_cast<std::int32_t>(Builtin::MaxPool2d), {}, {input}, {output})
      .builtin_options.Set(poolOptions(options));
}

// The activation is applied by the operator itself, without a separate node. Set also records
// which options type is stored, so add, mul and sub each have to use their own.
void ModelBuilder::add(int a, int b, int output, Activation fused) {
  schema::AddOptionsT options;
  options.fused_activation_function = activation(fused);
  m_state->addOperator(static_cast<std::int32_t>(Builtin::Add), {}, {a, b}, {output})
      .builtin_options.Set(std::move(options));
}

void ModelBuilder::mul(int a, int b, int output, Activation fused) {
  schema::MulOptionsT options;
  options.fused_activation_function = activation(fused);
  m_state->addOperator(static_cast<std::int32_t>(Builtin::Mul), {}, {a, b}, {output})
      .builtin_options.Set(std::move(options));
}

// The order of the operands counts: the result is a − b.
void ModelBuilder::sub(int a, int b, int output, Activation fused) {
  schema::SubOptionsT options;
  options.fused_activation_function = activation(fused);
  m_state->addOperator(static_cast<std::int32_t>(Builtin::Sub), {}, {a, b}, {output})
      .builtin_options.Set(std::move(options));
}

// Throws std::out_of_range for an unknown index; a negative one turns into a huge unsigned value
// and fails too. The methods that name a helper constant after their output call this first, so a
// bad output index stops them before anything is added.
std::string ModelBuilder::tensorName(int index) const {
  return m_state->graph->tensors.at(static_cast<std::size_t>(index))->name;
}

// paddings lists a before and an after amount for each dimension: {0, 0, 1, 1, 1, 1, 0, 0} becomes
// a 4 × 2 tensor that pads height and width by one. The count has to be even.
void ModelBuilder::pad(int input, int output, const std::vector<std::int32_t>& paddings) {
  const int amounts = constant(tensorName(output) + "/paddings", {static_cast<std::int32_t>(paddings.size() / 2), 2},
                               std::span<const std::int32_t>(paddings));
  m_state->addOperator(static_cast<std::int32_t>(Builtin::Pad), {}, {input, amounts}, {output})
      .builtin_options.Set(schema::PadOptionsT());
}

// The axes go in as a constant second input. Axes {1, 2} of a [1, 7, 7, 64] tensor give [1, 1, 1,
// 64] with keepDims and [1, 64] without, and the output tensor must have been declared to match.
void ModelBuilder::mean(int input, int output, const std::vector<std::int32_t>& axes, bool keepDims) {
  const int axisTensor = constant(tensorName(output) + "/axes", {static_cast<std::int32_t>(axes.size())},
                                  std::span<const std::int32_t>(axes));
  schema::ReducerOptionsT options;
  options.keep_dims = keepDims;
  m_state->addOperator(static_cast<std::int32_t>(Builtin::Mean), {}, {input, axisTensor}, {output})
      .builtin_options.Set(std::move(options));
}

// Shared by both kinds of resizing. The target size is a constant input, height before width.
void ModelBuilder::resize(Builtin code, int input, int output, int height, int width, const ResizeOptions& o) {
  const std::vector<std::int32_t> size{height, width};
  const int sizeTensor = constant(tensorName(output) + "/size", {2}, std::span<const std::int32_t>(size));
  schema::OperatorT& op = m_state->addOperator(static_cast<std::int32_t>(code), {}, {input, sizeTensor}, {output});
  // A generic lambda, because the two options types are unrelated but have these two fields in
  // common.
  const auto set = [&](auto options) {
    options.align_corners = o.alignCorners;
    options.half_pixel_centers = o.halfPixelCenters;
    op.builtin_options.Set(std::move(options));
  };
  // Any code other than ResizeBilinear gets the nearest-neighbour options, so only the two resize
  // codes may be passed.
  if (code == Builtin::ResizeBilinear)
    set(schema::ResizeBilinearOptionsT());
  else
    set(schema::ResizeNearestNeighborOptionsT());
}

void ModelBuilder::resizeBilinear(int input, int output, int height, int width, const ResizeOptions& o) {
  resize(Builtin::ResizeBilinear, input, output, height, width, o);
}

void ModelBuilder::resizeNearestNeighbor(int input, int output, int height, int width, const ResizeOptions& o) {
  resize(Builtin::ResizeNearestNeighbor, input, output, height, width, o);
}

// begin, end and strides become three constant inputs and need one entry per sliced dimension. The
// masks are bit sets by dimension: begin mask 2 ignores begin[1], and a shrink bit drops its
// dimension from the result.
void ModelBuilder::stridedSlice(int input, int output, const std::vector<std::int32_t>& begin,
                                const std::vector<std::int32_t>& end, const std::vector<std::int32_t>& strides,
                                const SliceMasks& masks) {
  // The shape of a one-dimensional constant: four values give {4}.
  const auto rank = [](const std::vector<std::int32_t>& v) {
    return std::vector<std::int32_t>{static_cast<std::int32_t>(v.size())};
  };
  const std::string name = tensorName(output);
  const int b = constant(name + "/begin", rank(begin), std::span<const std::int32_t>(begin));
  const int e = constant(name + "/end", rank(end), std::span<const std::int32_t>(end));
  const int s = constant(name + "/strides", rank(strides), std::span<const std::int32_t>(strides));
  schema::StridedSliceOptionsT options;
  options.begin_mask = masks.begin;
  options.end_mask = masks.end;
  options.shrink_axis_mask = masks.shrink;
  m_state->addOperator(static_cast<std::int32_t>(Builtin::StridedSlice), {}, {input, b, e, s}, {output})
      .builtin_options.Set(std::move(options));
}

// The inputs are joined along axis in the order listed.
void ModelBuilder::concatenation(const std::vector<int>& inputs, int output, int axis, Activation fused) {
  schema::ConcatenationOptionsT options;
  options.axis = axis;
  options.fused_activation_function = activation(fused);
  m_state->addOperator(static_cast<std::int32_t>(Builtin::Concatenation), {}, inputs, {output})
      .builtin_options.Set(std::move(options));
}

// The new shape always goes into the options; with shapeTensor it is also added as a constant
// second input. One entry may be −1 and is worked out from the rest: 24 values as {1, -1, 4} have
// 6 rows.
void ModelBuilder::reshape(int input, int output, const std::vector<std::int32_t>& newShape, bool shapeTensor) {
  std::vector<int> inputs{input};
  if (shapeTensor)
    inputs.push_back(constant(tensorName(output) + "/shape", {static_cast<std::int32_t>(newShape.size())},
                              std::span<const std::int32_t>(newShape)));
  schema::ReshapeOptionsT options;
  options.new_shape = newShape;
  m_state->addOperator(static_cast<std::int32_t>(Builtin::Reshape), {}, inputs, {output})
      .builtin_options.Set(std::move(options));
}

// The operator tells its tensors apart by position alone: encodings, scores and anchors go in;
// boxes, classes, scores and the number of detections come out.
void ModelBuilder::detectionPostProcess(int boxEncodings, int classScores, int anchors, const std::vector<int>& outputs,
                                        const DetectionOptions& options) {
  custom(kDetectionPostProcess, {boxEncodings, classScores, anchors}, outputs, detectionOptionsBytes(options));
}

// Replaces the whole list, as outputs does, so a second call does not add to the first.
void ModelBuilder::inputs(const std::vector<int>& tensors) { m_state->graph->inputs = tensors; }
void ModelBuilder::outputs(const std::vector<int>& tensors) { m_state->graph->outputs = tensors; }
void ModelBuilder::description(const std::string& text) { m_state->model.description = text; }

// Leaves the builder as it is, so more can be added and finish called again. The graph is not
// checked here.
std::vector<std::uint8_t> ModelBuilder::finish() const { return pack(m_state->model); }

// Makes the given tensors the model's outputs and drops the operators they do not depend on.
// Tensors and buffers stay even when unused, so tensor indices mean the same before and after.
std::vector<std::uint8_t> withOutputs(std::span<const std::uint8_t> bytes, const std::vector<int>& outputs) {
  const std::unique_ptr<schema::ModelT> model = unpack(bytes);
  schema::SubGraphT& graph = *model->subgraphs[0];
  for (const int t : outputs)
    if (t < 0 || static_cast<std::size_t>(t) >= graph.tensors.size())
      throw std::runtime_error("no tensor " + std::to_string(t) + " in the model");
  graph.outputs = outputs;
  // Walk back from the outputs: keep an operator when something needed comes out of it.
  std::set<int> needed(outputs.begin(), outputs.end());
  // Going backwards once is enough because producers stand before their consumers. With operators
  // 0→1, 1→2 and 1→3 and output 2, the last is dropped, the second makes tensor 1 needed, and so
  // the first is kept.
  std::vector<std::unique_ptr<schema::OperatorT>> kept;
  for (auto op = graph.operators.rbegin(); op != graph.operators.rend(); ++op) {
    const bool used = std::any_of((*op)->outputs.begin(), (*op)->outputs.end(), [&](int t) { return needed.count(t); });
    if (!used) continue;
    needed.insert((*op)->inputs.begin(), (*op)->inputs.end());
    // Inserting at the front restores the original order, which the backward walk would otherwise
    // reverse.
    kept.insert(kept.begin(), std::move(*op));
  }
  graph.operators = std::move(kept);
  return pack(*model);
}

// Looks at the first input only; a model with several inputs does not report the others.
std::vector<std::int32_t> inputShape(std::span<const std::uint8_t> bytes) {
  const std::unique_ptr<schema::ModelT> model = unpack(bytes);
  const schema::SubGraphT& graph = *model->subgraphs[0];
  if (graph.inputs.empty()) throw std::runtime_error("the model has no input");
  return graph.tensors.at(static_cast<std::size_t>(graph.inputs[0]))->shape;
}

// Returns the first count inputs of the first post-processing operator. For a model made by
// detectionPostProcess a count of 2 gives the box encodings and the class scores, indices that
// withOutputs accepts.
std::vector<int> postProcessInputs(std::span<const std::uint8_t> bytes, std::size_t count) {
  const std::unique_ptr<schema::ModelT> model = unpack(bytes);
  for (const auto& op : model->subgraphs[0]->operators) {
    // The verifier checks the file's structure, not whether this index lies within the code table,
    // so an operator with a bad one is passed over.
    if (op->opcode_index >= model->operator_codes.size()) continue;
    if (model->operator_codes[op->opcode_index]->custom_code != kDetectionPostProcess) continue;
    if (op->inputs.size() < count) throw std::runtime_error("the post-processing operator has too few inputs");
    return {op->inputs.begin(), op->inputs.begin() + static_cast<std::ptrdiff_t>(count)};
  }
  throw std::runtime_error("the model has no detection post-processing operator");
}

}  // namespace wreckroom::modelwriter
