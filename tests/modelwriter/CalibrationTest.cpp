// The calibration pass and the quantised detectors it makes: ranges that hold what the float model
// computes, and quantised models that compute what it does within their grids.
#include <gtest/gtest.h>
#include <tensorflow/lite/c/c_api.h>
#include <tflite_schema/model_generated.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "modelwriter/Calibration.h"
#include "modelwriter/MobileSsd.h"

namespace {

namespace mw = wreckroom::modelwriter;
namespace schema = wreckroom::tflite_schema;
using Bytes = std::vector<std::uint8_t>;

struct Output {
  std::vector<float> values;  // real values
  float scale = 0;            // of a quantised tensor
};

// A model's outputs on one input, by name.
std::map<std::string, Output> run(const Bytes& file, const Bytes& input) {
  TfLiteModel* model = TfLiteModelCreate(file.data(), file.size());
  TfLiteInterpreter* interpreter = TfLiteInterpreterCreate(model, nullptr);
  EXPECT_NE(interpreter, nullptr);
  std::map<std::string, Output> outputs;
  if (!interpreter) return outputs;
  TfLiteTensor* in = TfLiteInterpreterGetInputTensor(interpreter, 0);
  EXPECT_EQ(TfLiteTensorCopyFromBuffer(in, input.data(), input.size()), kTfLiteOk);
  EXPECT_EQ(TfLiteInterpreterInvoke(interpreter), kTfLiteOk);
  for (int o = 0; o < TfLiteInterpreterGetOutputTensorCount(interpreter); ++o) {
    const TfLiteTensor* t = TfLiteInterpreterGetOutputTensor(interpreter, o);
    const auto* data = static_cast<const std::uint8_t*>(TfLiteTensorData(t));
    std::vector<float>& values = outputs[TfLiteTensorName(t)].values;
    const TfLiteQuantizationParams q = TfLiteTensorQuantizationParams(t);
    outputs[TfLiteTensorName(t)].scale = q.scale;
    switch (TfLiteTensorType(t)) {
      case kTfLiteFloat32:
        values.resize(TfLiteTensorByteSize(t) / sizeof(float));
        std::memcpy(values.data(), data, TfLiteTensorByteSize(t));
        break;
      case kTfLiteUInt8:
        for (std::size_t i = 0; i < TfLiteTensorByteSize(t); ++i)
          values.push_back(q.scale * float(data[i] - q.zero_point));
        break;
      default:
        for (std::size_t i = 0; i < TfLiteTensorByteSize(t); ++i)
          values.push_back(q.scale * float(static_cast<std::int8_t>(data[i]) - q.zero_point));
    }
  }
  TfLiteInterpreterDelete(interpreter);
  TfLiteModelDelete(model);
  return outputs;
}

// The picture as the float model takes it.
Bytes realInput(const mw::Picture& picture, mw::Quant q) {
  std::vector<float> real;
  for (const std::uint8_t b : picture) real.push_back(q.scale * float(b - q.zeroPoint));
  Bytes bytes(real.size() * sizeof(float));
  std::memcpy(bytes.data(), real.data(), bytes.size());
  return bytes;
}

// The picture as an int8 model takes it: its bytes moved down by 128.
Bytes int8Input(mw::Picture picture) {
  for (std::uint8_t& b : picture) b ^= 0x80;
  return picture;
}

TEST(Calibration, RangesHoldEveryValueTheFloatModelComputes) {
  const mw::SsdDescription d = mw::SsdDescription::small64();
  const Bytes model = mw::floatSsd(d);
  const std::vector<mw::Picture> pictures = mw::calibrationPictures(d.inputSize, d.inputSize, 4, 1);
  const mw::TensorRanges ranges = mw::calibrate(model, pictures, d.inputQuant);
  const schema::SubGraph& graph = *schema::GetModel(model.data())->subgraphs()->Get(0);
  // Every tensor an operator writes has a range; the input image has none (it is given).
  std::size_t written = 0;
  for (const schema::Operator* op : *graph.operators()) written += op->outputs()->size();
  EXPECT_EQ(ranges.size(), written);
  const auto rangeOf = [&](const char* name) {
    for (flatbuffers::uoffset_t t = 0; t < graph.tensors()->size(); ++t)
      if (graph.tensors()->Get(t)->name()->str() == name) return ranges.at(static_cast<int>(t));
    ADD_FAILURE() << "no tensor " << name;
    return mw::TensorRange{};
  };
  // ReLU6 layers stay in [0, 6]; the scores of a logistic in (0, 1); the heads' values spread.
  const mw::TensorRange stem = rangeOf("stem"), scores = rangeOf("class_scores"), boxes = rangeOf("box_encodings");
  EXPECT_GE(stem.min, 0.0f);
  EXPECT_LE(stem.max, 6.0f);
  EXPECT_GT(stem.max, 1.0f);
  EXPECT_GT(scores.min, 0.0f);
  EXPECT_LT(scores.max, 1.0f);
  EXPECT_GT(scores.max - scores.min, 0.3f) << "the scores hardly depend on the picture";
  EXPECT_LT(boxes.min, -1.0f);
  EXPECT_GT(boxes.max, 1.0f);

  // More pictures can only widen a range.
  const mw::TensorRanges fewer = mw::calibrate(model, {pictures[0]}, d.inputQuant);
  for (const auto& [tensor, range] : fewer) {
    EXPECT_LE(ranges.at(tensor).min, range.min) << tensor;
    EXPECT_GE(ranges.at(tensor).max, range.max) << tensor;
  }
}

TEST(Calibration, RefusesPicturesThatDoNotFitTheInput) {
  const mw::SsdDescription d = mw::SsdDescription::small64();
  EXPECT_THROW(mw::calibrate(mw::floatSsd(d), mw::calibrationPictures(32, 32, 1, 1), d.inputQuant), std::runtime_error);
}

// What runtimes expect of a quantised file: the picture's bytes as the input, int8 filters
// symmetric per output channel and biases on the input scale times the filter's, logistic scores
// in steps of 1/256 from 0, reshaped heads on their convolution's grid, float detections.
TEST(Quantiser, WritesTheFormatsConventions) {
  const mw::SsdDescription d = mw::SsdDescription::small64();
  const Bytes floatModel = mw::floatSsd(d);
  const std::vector<mw::Picture> pictures = mw::calibrationPictures(d.inputSize, d.inputSize, 2, 1);
  for (const bool int8 : {false, true}) {
    SCOPED_TRACE(int8 ? "int8" : "uint8");
    const Bytes file =
        mw::calibratedModel(floatModel, pictures,
                            {.type = int8 ? mw::QuantisedType::Int8 : mw::QuantisedType::UInt8, .input = d.inputQuant});
    const schema::SubGraph& graph = *schema::GetModel(file.data())->subgraphs()->Get(0);
    std::map<std::string, const schema::Tensor*> byName;
    for (const schema::Tensor* t : *graph.tensors()) byName[t->name()->str()] = t;
    const auto scales = [&](const std::string& name) {
      const auto* q = byName.at(name)->quantization();
      return std::vector<float>(q->scale()->begin(), q->scale()->end());
    };
    const auto zero = [&](const std::string& name) { return byName.at(name)->quantization()->zero_point()->Get(0); };
    const schema::TensorType eight = int8 ? schema::TensorType::INT8 : schema::TensorType::UINT8;
    const std::int64_t shift = int8 ? -128 : 0;

    EXPECT_EQ(byName.at("image")->type(), eight);
    EXPECT_EQ(scales("image"), std::vector<float>{d.inputQuant.scale});
    EXPECT_EQ(zero("image"), d.inputQuant.zeroPoint + shift);
    const std::vector<float> stem = scales("stem/weights"), bias = scales("stem/bias");
    ASSERT_EQ(bias.size(), int8 ? 8u : 1u);
    ASSERT_EQ(stem.size(), bias.size());
    for (std::size_t c = 0; c < bias.size(); ++c) EXPECT_FLOAT_EQ(bias[c], d.inputQuant.scale * stem[c]);
    EXPECT_EQ(byName.at("stem/bias")->type(), schema::TensorType::INT32);
    EXPECT_EQ(byName.at("block0/depthwise/weights")->quantization()->quantized_dimension(), int8 ? 3 : 0);
    if (int8) {
      EXPECT_EQ(zero("stem/weights"), 0);
    }
    EXPECT_EQ(scales("class_scores"), std::vector<float>{1.0f / 256});
    EXPECT_EQ(zero("class_scores"), shift);
    EXPECT_EQ(scales("grid0/boxes"), scales("grid0/boxes/raw"));
    EXPECT_EQ(zero("grid0/boxes"), zero("grid0/boxes/raw"));
    EXPECT_EQ(byName.at("detection_boxes")->type(), schema::TensorType::FLOAT32);
    EXPECT_EQ(byName.at("anchors")->type(), eight);
  }
}

class QuantisedDetector : public ::testing::TestWithParam<mw::QuantisedType> {};

// The raw outputs are those of the float model within a few steps of their grids: on the
// calibration pictures only rounding differs, layer after layer; pictures the calibration never
// saw may leave a range here and there, but on average they stay within a step.
TEST_P(QuantisedDetector, ComputesWhatTheFloatModelComputes) {
  const mw::SsdDescription d = mw::SsdDescription::small64();
  const Bytes floatModel = mw::floatSsd(d);
  const bool int8 = GetParam() == mw::QuantisedType::Int8;
  const std::vector<mw::Picture> seen = mw::calibrationPictures(d.inputSize, d.inputSize, 16, 1);
  const Bytes quantised = mw::calibratedModel(floatModel, seen, {.type = GetParam(), .input = d.inputQuant});
  const std::vector<int> raw = mw::postProcessInputs(floatModel, 2);
  const Bytes floatRaw = mw::withOutputs(floatModel, raw), quantisedRaw = mw::withOutputs(quantised, raw);
  const std::vector<mw::Picture> unseen = mw::calibrationPictures(d.inputSize, d.inputSize, 3, 99);
  for (const bool calibrated : {true, false}) {
    for (std::size_t p = 0; p < 3; ++p) {
      SCOPED_TRACE((calibrated ? "calibration picture " : "unseen picture ") + std::to_string(p));
      const mw::Picture& picture = calibrated ? seen[p] : unseen[p];
      auto want = run(floatRaw, realInput(picture, d.inputQuant));
      auto got = run(quantisedRaw, int8 ? int8Input(picture) : picture);
      for (const char* name : {"box_encodings", "class_scores"}) {
        SCOPED_TRACE(name);
        const std::vector<float>& w = want[name].values;
        const std::vector<float>& g = got[name].values;
        ASSERT_EQ(g.size(), w.size());
        const double step = got[name].scale;
        double worst = 0, total = 0;
        for (std::size_t i = 0; i < w.size(); ++i) {
          worst = std::max(worst, double(std::abs(g[i] - w[i])));
          total += std::abs(g[i] - w[i]);
        }
        EXPECT_LT(total / double(w.size()), step);
        if (calibrated) {
          EXPECT_LT(worst, 8 * step);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Types, QuantisedDetector, ::testing::Values(mw::QuantisedType::UInt8, mw::QuantisedType::Int8),
                         [](const auto& info) { return info.param == mw::QuantisedType::Int8 ? "Int8" : "UInt8"; });

}  // namespace
