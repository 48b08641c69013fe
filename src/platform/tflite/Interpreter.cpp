/*
 * Turns a parsed model into tensors and operators, gives them memory and runs them.
 * createInterpreter reads the tensors, connects each operator to them by pointer, checks that
 * values are written before they are read, and ends with a first allocation. An allocation lets
 * the operators work out shapes, then reserves memory, and finally lets them plan against that
 * memory. Resizing an input to a new shape drops the memory and clears the shared `allocated`
 * flag, so allocate must run again before invoke. Unusable models and requests are reported by
 * throwing ModelError.
 */
#include "Interpreter.h"

#include <algorithm>
#include <cstring>

#include "Xnn.h"

namespace wreckroom::tflite {
namespace {

// Requests are clamped to this, so 100 threads become 64 and 0 or a negative number becomes 1.
constexpr int kMaxThreads = 64;
constexpr int kCustomCode = 32;

TfLiteType tensorType(schema::TensorType type) {
  switch (type) {
    case schema::TensorType::FLOAT32: return kTfLiteFloat32;
    case schema::TensorType::FLOAT16: return kTfLiteFloat16;
    case schema::TensorType::INT32: return kTfLiteInt32;
    case schema::TensorType::UINT8: return kTfLiteUInt8;
    case schema::TensorType::INT64: return kTfLiteInt64;
    case schema::TensorType::STRING: return kTfLiteString;
    case schema::TensorType::BOOL: return kTfLiteBool;
    case schema::TensorType::INT16: return kTfLiteInt16;
    case schema::TensorType::COMPLEX64: return kTfLiteComplex64;
    case schema::TensorType::INT8: return kTfLiteInt8;
    case schema::TensorType::FLOAT64: return kTfLiteFloat64;
    case schema::TensorType::COMPLEX128: return kTfLiteComplex128;
    case schema::TensorType::UINT64: return kTfLiteUInt64;
    case schema::TensorType::RESOURCE: return kTfLiteResource;
    case schema::TensorType::VARIANT: return kTfLiteVariant;
    case schema::TensorType::UINT32: return kTfLiteUInt32;
    case schema::TensorType::UINT16: return kTfLiteUInt16;
    case schema::TensorType::INT4: return kTfLiteInt4;
  }
  // The switch has no default, so a type number from the file that the enum does not know ends up
  // here.
  return kTfLiteNoType;
}

std::string tensorLabel(const TfLiteTensor& t) { return "tensor " + std::to_string(t.index) + " '" + t.name + "'"; }

// A vector's elements are only as aligned as its length: copy rather than load the 8 bytes.
std::int32_t zeroPointAt(const schema::QuantizationParameters& q, flatbuffers::uoffset_t i, const TfLiteTensor& t) {
  std::int64_t zeroPoint = 0;
  std::memcpy(&zeroPoint, q.zero_point()->Data() + i * sizeof zeroPoint, sizeof zeroPoint);
  // FlatBuffers store numbers in little-endian order; this converts to the machine's order and
  // must come before the range check.
  zeroPoint = flatbuffers::EndianScalar(zeroPoint);
  if (zeroPoint < INT32_MIN || zeroPoint > INT32_MAX) throw ModelError(tensorLabel(t) + " has an unusable zero point");
  return static_cast<std::int32_t>(zeroPoint);
}

// One scale: per tensor. Several: per channel along the quantised dimension, one per index.
void readQuantisation(const schema::Tensor& source, TfLiteTensor& t) {
  const schema::QuantizationParameters* q = source.quantization();
  if (!q) return;
  if (q->details_type() != schema::QuantizationDetails::NONE)
    throw ModelError(tensorLabel(t) + " uses custom quantisation, which is not supported");
  // A quantisation table without scales counts as no quantisation, and both fields of the tensor
  // stay unset.
  if (!q->scale() || q->scale()->size() == 0) return;
  const flatbuffers::uoffset_t count = q->scale()->size();
  // The counts must agree, because zeroPointAt reads the raw bytes at an index without a bounds
  // check.
  if (!q->zero_point() || q->zero_point()->size() != count)
    throw ModelError(tensorLabel(t) + " has " + std::to_string(count) + " scales but " +
                     std::to_string(q->zero_point() ? q->zero_point()->size() : 0) + " zero points");
  if (count == 1) {
    t.quantisation = Quantisation{q->scale()->Get(0), zeroPointAt(*q, 0, t)};
    return;
  }
  // The dimension must exist and have one entry per scale: a tensor of shape [8, 3, 3, 16]
  // quantised along dimension 3 needs exactly 16 scales.
  const std::int32_t axis = q->quantized_dimension();
  if (axis < 0 || static_cast<std::size_t>(axis) >= t.dims.size() ||
      t.dims[static_cast<std::size_t>(axis)] != static_cast<std::int32_t>(count))
    throw ModelError(tensorLabel(t) + " of shape " + shapeText(t.dims) + " has " + std::to_string(count) +
                     " scales along dimension " + std::to_string(axis));
  ChannelQuantisation channels{{}, {}, axis};
  for (flatbuffers::uoffset_t i = 0; i < count; ++i) {
    channels.scales.push_back(q->scale()->Get(i));
    channels.zeroPoints.push_back(zeroPointAt(*q, i, t));
  }
  t.channelQuantisation = std::move(channels);
}

std::unique_ptr<TfLiteTensor> readTensor(const schema::Model& model, const schema::Tensor& source, int index) {
  auto t = std::make_unique<TfLiteTensor>();
  // Index and name come first because the error messages below use them.
  t->index = index;
  t->name = source.name() ? source.name()->str() : std::string();
  t->type = tensorType(source.type());
  if (elementSize(t->type) == 0)
    throw ModelError(tensorLabel(*t) + " has type " + typeName(t->type) + ", which is not supported");
  if (source.sparsity()) throw ModelError(tensorLabel(*t) + " is sparse, which is not supported");
  if (source.is_variable()) throw ModelError(tensorLabel(*t) + " is a variable, which is not supported");
  // Must come before readQuantisation, which compares the number of scales with these dimensions.
  if (source.shape()) t->dims.assign(source.shape()->begin(), source.shape()->end());
  readQuantisation(source, *t);

  const schema::Buffer* buffer = model.buffers()->Get(source.buffer());
  if (buffer->offset() != 0 || buffer->size() != 0)
    throw ModelError(tensorLabel(*t) + " keeps its data outside the file's tables, which is not supported");
  // A tensor without data stays non-constant, and checkDataFlow then requires a model input or an
  // operator to fill it before it is read.
  if (buffer->data() && buffer->data()->size() > 0) {
    // The size must match exactly, so float32 data of shape [2, 3] needs 24 bytes. Operators can
    // then rely on the shape alone when they read constants.
    const std::optional<std::size_t> count = elementCount(t->dims, kMaxTensorBytes);
    if (!count || *count * elementSize(t->type) != buffer->data()->size())
      throw ModelError(tensorLabel(*t) + " of shape " + shapeText(t->dims) + " and type " + typeName(t->type) +
                       " has " + std::to_string(buffer->data()->size()) + " bytes of data");
    t->constant = true;
    t->bytes = buffer->data()->size();
    // The tensor owns a copy of its data, so its pointer does not lead into the model's buffer.
    t->storage = allocateStorage(t->bytes);
    std::memcpy(t->storage.get(), buffer->data()->data(), t->bytes);
    t->data = t->storage.get();
  }
  return t;
}

std::string operatorName(const schema::OperatorCode& code, int builtin) {
  // Custom operators all share one code, so the name stored in the file is what tells them apart.
  if (builtin == kCustomCode) return code.custom_code() ? code.custom_code()->str() : "CUSTOM";
  return builtinOperatorName(builtin);
}

// Every operator reads only tensors that exist by the time it runs, and writes tensors nothing
// else writes.
void checkDataFlow(const TfLiteInterpreter& interpreter, const std::vector<OperatorSite>& sites) {
  // Follows the operators in file order, which is also the order invoke runs them in. ready[i]
  // means that tensor i holds a value by then; constants start out ready.
  std::vector<bool> ready(interpreter.tensors.size());
  for (const auto& t : interpreter.tensors) ready[static_cast<std::size_t>(t->index)] = t->constant;
  for (const TfLiteTensor* input : interpreter.inputs) {
    if (input->constant) throw ModelError(tensorLabel(*input) + " is an input of the model but has data in the file");
    if (ready[static_cast<std::size_t>(input->index)])
      throw ModelError(tensorLabel(*input) + " is listed twice as an input of the model");
    ready[static_cast<std::size_t>(input->index)] = true;
  }
  for (std::size_t o = 0; o < sites.size(); ++o) {
    const std::string what = "operator " + std::to_string(o) + " (" + sites[o].name + ")";
    // A null entry is an input the model left out, so there is nothing to wait for.
    for (const TfLiteTensor* in : sites[o].inputs)
      if (in && !ready[static_cast<std::size_t>(in->index)])
        throw ModelError(what + " reads " + tensorLabel(*in) + " before anything writes it");
    for (const TfLiteTensor* out : sites[o].outputs) {
      // Catches a second writer as well as an operator that writes a constant or a model input.
      if (ready[static_cast<std::size_t>(out->index)])
        throw ModelError(what + " writes " + tensorLabel(*out) + ", which already holds a value");
      ready[static_cast<std::size_t>(out->index)] = true;
    }
  }
  // A model input or a constant may be an output as well, since both are marked ready.
  for (const TfLiteTensor* output : interpreter.outputs)
    if (!ready[static_cast<std::size_t>(output->index)])
      throw ModelError(tensorLabel(*output) + " is an output of the model, but nothing writes it");
}

// Drops the memory but keeps the shapes. Constants are not in allocatedTensors, so their data
// survives. The operators may still hold the old pointers, which is why `allocated` is cleared and
// invoke then refuses to run.
void releaseAllocation(TfLiteInterpreter& interpreter) {
  interpreter.allocated = false;
  for (TfLiteTensor* t : interpreter.allocatedTensors) {
    t->storage.reset();
    t->data = nullptr;
  }
}

}  // namespace

std::unique_ptr<TfLiteInterpreter> createInterpreter(const TfLiteModel& model, const TfLiteInterpreterOptions& options) {
  // Null entries are ignored, so a caller that adds the null result of TfLiteGpuDelegateV2Create
  // still gets an interpreter.
  for (const TfLiteOpaqueDelegate* delegate : options.delegates)
    if (delegate) throw ModelError("delegates are not supported by this runtime");
  // XNNPACK must be initialised before any of its operators is created, which happens in the
  // allocation at the end.
  initialiseXnnpack();

  auto interpreter = std::make_unique<TfLiteInterpreter>();
  interpreter->reporter = Reporter(options.reporter, options.reporterData);
  const int threads = std::clamp(options.threads, 1, kMaxThreads);
  // A single thread leaves the pool null, and XNNPACK then works on the calling thread.
  if (threads > 1) {
    interpreter->pool.reset(pthreadpool_create(static_cast<std::size_t>(threads)));
    if (!interpreter->pool) throw ModelError("could not start " + std::to_string(threads) + " threads");
  }

  const schema::Model& root = *model.root;
  const schema::SubGraph& graph = *root.subgraphs()->Get(0);
  // Tensors are added in file order, so position and index agree; tensorAt and checkDataFlow
  // depend on that.
  if (graph.tensors())
    for (flatbuffers::uoffset_t i = 0; i < graph.tensors()->size(); ++i)
      interpreter->tensors.push_back(readTensor(root, *graph.tensors()->Get(i), static_cast<int>(i)));
  // The pointers handed out stay valid because each tensor is a separate heap object owned by the
  // interpreter.
  const auto tensorAt = [&](std::int32_t i) { return interpreter->tensors[static_cast<std::size_t>(i)].get(); };
  if (graph.inputs())
    for (const std::int32_t i : *graph.inputs()) interpreter->inputs.push_back(tensorAt(i));
  if (graph.outputs())
    for (const std::int32_t i : *graph.outputs()) interpreter->outputs.push_back(tensorAt(i));

  std::vector<OperatorSite> sites;
  std::vector<int> codes;
  if (graph.operators()) {
    for (const schema::Operator* op : *graph.operators()) {
      const schema::OperatorCode& code = *root.operator_codes()->Get(op->opcode_index());
      // Older files fill only the deprecated field, which is a single byte, and newer ones store
      // 127 there for larger codes. The maximum suits both: 150 with 127 gives 150, and 0 with 9
      // gives 9.
      const int builtin = std::max<int>(code.builtin_code(), code.deprecated_builtin_code());
      OperatorSite site{operatorName(code, builtin), op, {}, {}};
      // A negative index marks an optional input that was left out and becomes null, so later
      // positions do not shift.
      if (op->inputs())
        for (const std::int32_t i : *op->inputs()) site.inputs.push_back(i < 0 ? nullptr : tensorAt(i));
      if (op->outputs())
        for (const std::int32_t i : *op->outputs()) site.outputs.push_back(tensorAt(i));
      sites.push_back(std::move(site));
      codes.push_back(builtin);
    }
  }
  for (std::size_t o = 0; o < sites.size(); ++o) interpreter->operators.push_back(makeOperator(sites[o], codes[o]));
  checkDataFlow(*interpreter, sites);

  // Inputs and operator outputs get their memory from allocate. Because checkDataFlow has passed,
  // the list holds no constant and no tensor twice, so nothing is counted or allocated a second
  // time.
  interpreter->allocatedTensors = interpreter->inputs;
  for (const OperatorSite& site : sites)
    interpreter->allocatedTensors.insert(interpreter->allocatedTensors.end(), site.outputs.begin(), site.outputs.end());
  // Operators build their output shapes from these dimensions in prepare, so unusable ones are
  // refused before the first allocation.
  for (TfLiteTensor* input : interpreter->inputs)
    if (!elementCount(input->dims, kMaxTensorBytes))
      throw ModelError(tensorLabel(*input) + " has an unusable shape " + shapeText(input->dims));
  allocate(*interpreter);
  return interpreter;
}

void allocate(TfLiteInterpreter& interpreter) {
  if (interpreter.allocated) return;
  releaseAllocation(interpreter);
  try {
    // File order matters: each operator reads shapes that earlier ones have just set.
    for (const auto& op : interpreter.operators) op->prepare();
    // All sizes are checked before any memory is taken, so a model that is too large fails early.
    // Testing the total after each tensor also keeps the sum from growing far past the limit.
    std::size_t total = 0;
    for (TfLiteTensor* t : interpreter.allocatedTensors) {
      const std::optional<std::size_t> count = elementCount(t->dims, kMaxTensorBytes);
      if (!count || *count * elementSize(t->type) > kMaxTensorBytes)
        throw ModelError(tensorLabel(*t) + " of shape " + shapeText(t->dims) + " is too large");
      t->bytes = *count * elementSize(t->type);
      total += t->bytes;
      if (total > kMaxAllocatedBytes) throw ModelError("the model's tensors need more memory than allowed");
    }
    for (TfLiteTensor* t : interpreter.allocatedTensors) {
      t->storage = allocateStorage(t->bytes);
      t->data = t->storage.get();
    }
    // Planning comes last because the operators pass the tensors' data pointers to XNNPACK here.
    for (const auto& op : interpreter.operators) op->plan(interpreter.pool.get());
  } catch (...) {
    // A failure at any step leaves nothing half allocated, and the next call starts from the
    // beginning.
    releaseAllocation(interpreter);
    throw;
  }
  interpreter.allocated = true;
}

void resizeInput(TfLiteInterpreter& interpreter, TfLiteTensor& input, const Shape& shape) {
  // An unchanged shape keeps the memory, along with the data already written to the inputs.
  if (shape == input.dims) return;
  // Checked before anything is released, so a refused shape leaves a working interpreter as it
  // was.
  if (!elementCount(shape, kMaxTensorBytes))
    throw ModelError(tensorLabel(input) + " cannot take the shape " + shapeText(shape));
  releaseAllocation(interpreter);
  input.dims = shape;
  // Only this input is updated here; the tensors that depend on it keep their old shapes until
  // allocate runs prepare again.
  input.bytes = input.elementCount() * elementSize(input.type);
}

void invoke(TfLiteInterpreter& interpreter) {
  if (!interpreter.allocated) throw ModelError("Invoke called on model that is not ready.");
  for (const auto& op : interpreter.operators) op->run(interpreter.pool.get());
}

}  // namespace wreckroom::tflite
