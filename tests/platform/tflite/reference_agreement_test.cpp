// The project's runtime against an independent reading of the same files (Arm NN's reference
// backend): the shared detector on a few pictures, and small models written here.
#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <tflite_schema/model_generated.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <tuple>

#include "ArmnnReference.h"
#include "CApiModel.h"
#include "modelwriter/ModelWriter.h"

namespace {

namespace mw = wreckroom::modelwriter;
using reference::ElementType;
using reference::Tensor;
using Outputs = std::map<std::string, Tensor>;
using Bytes = std::vector<std::uint8_t>;

// ---- pictures ---------------------------------------------------------------------------------

enum class Pattern { Gradient, Blocks, Noise };

std::string patternName(Pattern p) {
  switch (p) {
    case Pattern::Gradient:
      return "Gradient";
    case Pattern::Blocks:
      return "Blocks";
    case Pattern::Noise:
      return "Noise";
  }
  return "?";
}

void PrintTo(Pattern p, std::ostream* os) { *os << patternName(p); }

// Interleaved bytes, top row first.
Bytes picture(Pattern pattern, int width, int height, int channels) {
  Bytes out(static_cast<std::size_t>(width) * height * channels);
  std::mt19937 noise(1234);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        int v = 0;
        switch (pattern) {
          case Pattern::Gradient:  // red across, green down, blue along the diagonal
            v = c == 0 ? x * 255 / (width - 1) : c == 1 ? y * 255 / (height - 1) : (x + y) * 255 / (width + height - 2);
            break;
          case Pattern::Blocks:
            v = ((x * 6 / width + y * 6 / height + c) % 3) * 120;
            break;
          case Pattern::Noise:
            v = static_cast<int>(noise() % 256);
            break;
        }
        out[(static_cast<std::size_t>(y) * width + x) * channels + c] = static_cast<std::uint8_t>(v);
      }
  return out;
}

// ---- comparing tensors ------------------------------------------------------------------------

bool quantised(const Tensor& t) { return t.type == ElementType::UInt8 || t.type == ElementType::Int8; }

int quantisedValue(const Tensor& t, std::size_t i) {
  return t.type == ElementType::Int8 ? static_cast<std::int8_t>(t.bytes[i]) : t.bytes[i];
}

// Same element type, shape and quantisation, and values within `steps` quantisation steps
// (quantised tensors) or within `floatTolerance` relative to the larger magnitude (floats).
// Returns the largest difference seen, in steps or in absolute value.
double expectAgree(const Tensor& ref, const Tensor& got, int steps, float floatTolerance = 1e-5f) {
  SCOPED_TRACE("tensor " + ref.name);
  EXPECT_EQ(got.type, ref.type);
  EXPECT_EQ(got.shape, ref.shape);
  if (got.type != ref.type || got.shape != ref.shape || got.bytes.size() != ref.bytes.size()) return INFINITY;
  double worst = 0;
  if (quantised(ref)) {
    EXPECT_FLOAT_EQ(got.scale, ref.scale);
    EXPECT_EQ(got.zeroPoint, ref.zeroPoint);
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < ref.bytes.size(); ++i) {
      const int d = std::abs(quantisedValue(ref, i) - quantisedValue(got, i));
      if (d > worst) worst = d, worstAt = i;
    }
    EXPECT_LE(worst, steps) << "at element " << worstAt << ": reference " << quantisedValue(ref, worstAt)
                            << ", project " << quantisedValue(got, worstAt);
  } else {
    const std::vector<float> r = ref.realValues(), g = got.realValues();
    std::size_t outside = 0, firstOutside = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
      const double d = std::abs(double{r[i]} - g[i]);
      worst = std::max(worst, d);
      if (d > floatTolerance * std::max({1.0f, std::abs(r[i]), std::abs(g[i])}) && outside++ == 0) firstOutside = i;
    }
    EXPECT_EQ(outside, 0u) << "first at element " << firstOutside << ": reference " << r[firstOutside] << ", project "
                           << g[firstOutside];
  }
  return worst;
}

std::string text(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// A tensor whose elements are all the same says little about agreement.
bool varies(const Tensor& t) {
  const std::size_t n = t.elementCount(), size = n ? t.bytes.size() / n : 0;
  for (std::size_t i = 1; i < n; ++i)
    if (std::memcmp(t.bytes.data(), t.bytes.data() + i * size, size) != 0) return true;
  return false;
}

// ---- comparing detections ---------------------------------------------------------------------

struct Detection {
  int classId;
  float score;
  float box[4];  // ymin, xmin, ymax, xmax
};

// From the detection post-processing operator's four outputs: boxes, classes, scores, count.
std::vector<Detection> detections(const Outputs& outputs, const std::vector<std::string>& names) {
  const std::vector<float> boxes = outputs.at(names.at(0)).realValues(), classes = outputs.at(names.at(1)).realValues(),
                           scores = outputs.at(names.at(2)).realValues();
  const int count = static_cast<int>(outputs.at(names.at(3)).realValues().at(0));
  std::vector<Detection> out;
  for (int i = 0; i < count; ++i) {
    Detection d{static_cast<int>(classes.at(i)), scores.at(i), {}};
    std::copy_n(boxes.begin() + 4 * i, 4, d.box);
    out.push_back(d);
  }
  return out;
}

float iou(const Detection& a, const Detection& b) {
  const auto area = [](const float* r) { return std::max(0.0f, r[2] - r[0]) * std::max(0.0f, r[3] - r[1]); };
  const float inter = std::max(0.0f, std::min(a.box[2], b.box[2]) - std::max(a.box[0], b.box[0])) *
                      std::max(0.0f, std::min(a.box[3], b.box[3]) - std::max(a.box[1], b.box[1]));
  const float uni = area(a.box) + area(b.box) - inter;
  return uni > 0 ? inter / uni : (std::equal(a.box, a.box + 4, b.box) ? 1.0f : 0.0f);
}

struct DetectionTolerance {
  float threshold;    // detections scoring below this need no partner
  float score;        // scores may differ by this much
  float overlap;      // partners overlap at least this much (IoU)
  std::size_t slots;  // the operator's number of detections
  float suppression;  // the operator's non-maximum suppression threshold (IoU)
};

// Every detection of `from` at or above the threshold has a partner in `to` of the same class, a
// score within tolerance and enough overlap; partners are matched one to one, so equal scores may
// come in any order. Near the cut of a full list a near-tie may legitimately have kept a different
// box, so a detection is only required when it scores clearly above the last one `to` kept.
// Returns the number of detections matched.
int expectDetectionsFound(const std::vector<Detection>& from, const std::vector<Detection>& to,
                          const DetectionTolerance& tol, const char* fromName) {
  const float cut = to.size() == tol.slots && !to.empty() ? to.back().score + tol.score : -INFINITY;
  std::vector<bool> used(to.size());
  int matched = 0;
  for (std::size_t i = 0; i < from.size(); ++i) {
    const Detection& d = from[i];
    if (d.score < tol.threshold || d.score <= cut) continue;
    int best = -1;
    float bestOverlap = tol.overlap;
    for (std::size_t j = 0; j < to.size(); ++j) {
      const float o = iou(d, to[j]);
      if (!used[j] && to[j].classId == d.classId && std::abs(to[j].score - d.score) <= tol.score && o >= bestOverlap)
        best = static_cast<int>(j), bestOverlap = o;
    }
    EXPECT_GE(best, 0) << fromName << " detection " << i << " (class " << d.classId << ", score " << d.score << ", box "
                       << d.box[0] << " " << d.box[1] << " " << d.box[2] << " " << d.box[3] << ") has no partner";
    if (best >= 0) used[static_cast<std::size_t>(best)] = true, ++matched;
  }
  return matched;
}

int expectDetectionsAgree(const std::vector<Detection>& ref, const std::vector<Detection>& got,
                          const DetectionTolerance& tol) {
  // Both lists come sorted by score, best first.
  const auto sorted = [](const std::vector<Detection>& v) {
    return std::is_sorted(v.begin(), v.end(), [](const Detection& a, const Detection& b) { return a.score > b.score; });
  };
  EXPECT_TRUE(sorted(ref));
  EXPECT_TRUE(sorted(got));
  // Whichever boxes a tie let it keep, no two of a class overlap more than suppression allows.
  for (std::size_t i = 0; i < got.size(); ++i)
    for (std::size_t j = i + 1; j < got.size(); ++j)
      if (got[i].classId == got[j].classId) {
        EXPECT_LE(iou(got[i], got[j]), tol.suppression + 1e-5f) << "project detections " << i << " and " << j;
      }
  expectDetectionsFound(got, ref, tol, "project");
  return expectDetectionsFound(ref, got, tol, "reference");
}

// ---- detectors --------------------------------------------------------------------------------

// A detector read by both runtimes, with the two tensors that feed its post-processing as outputs
// too: the project's runtime runs the file rewritten to have them ahead of its own four outputs,
// Arm NN taps them from the original.
struct Detector {
  explicit Detector(const Bytes& original)
      : project(withRawOutputs(original), 2),
        names(project.outputNames()),
        reference(original, {names.begin(), names.begin() + 2}) {}

  static Bytes withRawOutputs(const Bytes& original) {
    flatbuffers::Verifier verifier(original.data(), original.size());
    EXPECT_TRUE(wreckroom::tflite_schema::VerifyModelBuffer(verifier));
    std::vector<int> outputs = mw::postProcessInputs(original, 2);
    for (const int t : *wreckroom::tflite_schema::GetModel(original.data())->subgraphs()->Get(0)->outputs())
      outputs.push_back(t);
    return mw::withOutputs(original, outputs);
  }

  std::vector<std::string> detectionNames() const { return {names.begin() + 2, names.end()}; }

  reference::CApiModel project;
  std::vector<std::string> names;  // box encodings, class scores, then the detector's outputs
  reference::ArmnnModel reference;
};

const char* const kSharedDetector = "shared";

// Built once per process: Arm NN takes seconds for each run of the shared model.
Detector& detector(const std::string& name) {
  static std::map<std::string, std::unique_ptr<Detector>> cache;
  std::unique_ptr<Detector>& d = cache[name];
  if (!d)
    d = std::make_unique<Detector>(name == kSharedDetector ? reference::readFile(WR_SHARED_MODEL)
                                                           : mw::demoModel(name));
  return *d;
}

// A picture in the form the model's input takes: bytes as they are, or floats in [-1, 1].
Bytes inputFor(const Tensor& input, Pattern pattern) {
  EXPECT_EQ(input.shape.size(), 4u);
  const Bytes bytes = picture(pattern, static_cast<int>(input.shape.at(2)), static_cast<int>(input.shape.at(1)),
                              static_cast<int>(input.shape.at(3)));
  if (input.type != ElementType::Float32) return bytes;
  Bytes floats(bytes.size() * sizeof(float));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const float v = bytes[i] / 127.5f - 1.0f;
    std::memcpy(floats.data() + i * sizeof v, &v, sizeof v);
  }
  return floats;
}

class DetectorAgreement : public ::testing::TestWithParam<std::tuple<std::string, Pattern>> {};

TEST_P(DetectorAgreement, RawTensorsAndDetectionsAgreeWithReference) {
  const auto& [name, pattern] = GetParam();
  Detector& d = detector(name);
  ASSERT_EQ(d.names.size(), 6u);
  ASSERT_EQ(d.project.inputs().size(), 1u);
  const Bytes input = inputFor(d.project.inputs()[0], pattern);
  const Outputs ref = d.reference.run({input});
  const Outputs got = d.project.run({input});
  for (const std::string& n : d.names) ASSERT_TRUE(got.count(n)) << "the project's runtime has no output " << n;

  // The raw tensors: a few quantisation steps, since requantisation may round differently.
  constexpr int kSteps = 3;
  const Tensor& encodings = ref.at(d.names[0]);
  const Tensor& scores = ref.at(d.names[1]);
  EXPECT_TRUE(varies(encodings) || varies(scores)) << "the picture leaves the detector's raw outputs constant";
  RecordProperty("box_encodings_difference", text(expectAgree(encodings, got.at(d.names[0]), kSteps, 1e-4f)));
  RecordProperty("class_scores_difference", text(expectAgree(scores, got.at(d.names[1]), kSteps, 1e-4f)));

  const DetectionTolerance tol{.threshold = 0.3f,
                               .score = quantised(scores) ? kSteps * scores.scale : 1e-4f,
                               .overlap = 0.9f,
                               .slots = ref.at(d.names[4]).elementCount(),
                               .suppression = 0.6f};
  const std::vector<Detection> refDetections = detections(ref, d.detectionNames());
  const std::vector<Detection> gotDetections = detections(got, d.detectionNames());
  RecordProperty("detections_matched", std::to_string(expectDetectionsAgree(refDetections, gotDetections, tol)) +
                                           " of " + std::to_string(refDetections.size()));
}

std::string detectorCaseName(const ::testing::TestParamInfo<DetectorAgreement::ParamType>& info) {
  std::string model = std::get<0>(info.param);
  std::replace(model.begin(), model.end(), '-', '_');
  return model + "_" + patternName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Pictures, DetectorAgreement,
                         ::testing::Combine(::testing::Values(kSharedDetector, "tiny-detector-uint8",
                                                              "tiny-detector-float"),
                                            ::testing::Values(Pattern::Gradient, Pattern::Blocks, Pattern::Noise)),
                         detectorCaseName);

// ---- the post-processing operator on its own ---------------------------------------------------

struct PostProcessCase {
  const char* name;
  mw::DetectionOptions options;
};

// Several classes per box are left out: Arm NN 20.08 reads max_classes_per_detection > 1
// differently from the file format's meaning, so it is no reference for them.
const PostProcessCase kPostProcessCases[] = {
    {"AcrossClasses", {.numClasses = 3}},
    {"PerClass", {.detectionsPerClass = 4, .useRegularNms = true, .numClasses = 3}},
    {"ScoreThresholdLeavesSlotsEmpty", {.nmsScoreThreshold = 0.85f, .nmsIouThreshold = 0.4f, .numClasses = 3}},
};

void PrintTo(const PostProcessCase& c, std::ostream* os) { *os << c.name; }

class PostProcessAgreement : public ::testing::TestWithParam<PostProcessCase> {};

// Random encodings and scores over a grid of overlapping anchors, so that suppression has work.
TEST_P(PostProcessAgreement, DetectionsAgreeWithReference) {
  const mw::DetectionOptions& o = GetParam().options;
  constexpr int kGrid = 6, kAnchors = kGrid * kGrid;
  mw::ModelBuilder b;
  const int encodings = b.tensor("box_encodings", mw::TensorType::Float32, {1, kAnchors, 4});
  const int scores = b.tensor("class_scores", mw::TensorType::Float32, {1, kAnchors, o.numClasses + 1});
  std::vector<float> anchors;
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x)
      anchors.insert(anchors.end(), {(y + 0.5f) / kGrid, (x + 0.5f) / kGrid, 0.35f, 0.3f});
  const int anchorTensor = b.constant("anchors", {kAnchors, 4}, std::span<const float>(anchors));
  const int rows = o.maxDetections * o.maxClassesPerDetection;
  const std::vector<int> outs{
      b.tensor("boxes", mw::TensorType::Float32, {1, rows, 4}), b.tensor("classes", mw::TensorType::Float32, {1, rows}),
      b.tensor("scores", mw::TensorType::Float32, {1, rows}), b.tensor("count", mw::TensorType::Float32, {1})};
  b.detectionPostProcess(encodings, scores, anchorTensor, outs, o);
  b.inputs({encodings, scores});
  b.outputs(outs);
  const Bytes file = b.finish();
  const reference::ArmnnModel ref(file);
  reference::CApiModel project(file, 2);

  const DetectionTolerance tol{.threshold = 0.3f,
                               .score = 1e-5f,
                               .overlap = 0.99f,
                               .slots = static_cast<std::size_t>(rows),
                               .suppression = o.nmsIouThreshold};
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("input seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> encoding(-1.5f, 1.5f), score(0.0f, 1.0f);
    std::vector<float> e(kAnchors * 4), c(static_cast<std::size_t>(kAnchors * (o.numClasses + 1)));
    for (float& v : e) v = encoding(random);
    for (float& v : c) v = score(random);
    const auto bytes = [](const std::vector<float>& v) {
      Bytes out(v.size() * sizeof(float));
      std::memcpy(out.data(), v.data(), out.size());
      return out;
    };
    const Outputs want = ref.run({bytes(e), bytes(c)}), got = project.run({bytes(e), bytes(c)});
    const std::vector<Detection> refDetections = detections(want, {"boxes", "classes", "scores", "count"});
    EXPECT_GT(expectDetectionsAgree(refDetections, detections(got, {"boxes", "classes", "scores", "count"}), tol), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, PostProcessAgreement, ::testing::ValuesIn(kPostProcessCases),
                         [](const ::testing::TestParamInfo<PostProcessCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- small models -----------------------------------------------------------------------------

// A model under construction, with seeded weights.
class Small {
 public:
  mw::ModelBuilder b;

  int u8(const std::string& name, const std::vector<std::int32_t>& shape, mw::Quant q) {
    return b.tensor(name, mw::TensorType::UInt8, shape, q);
  }
  int f32(const std::string& name, const std::vector<std::int32_t>& shape) {
    return b.tensor(name, mw::TensorType::Float32, shape);
  }
  int weightsU8(const std::string& name, const std::vector<std::int32_t>& shape, mw::Quant q) {
    Bytes bytes(count(shape));
    for (std::uint8_t& v : bytes) v = static_cast<std::uint8_t>(64 + m_random() % 128);
    return b.constant(name, mw::TensorType::UInt8, shape, bytes, q);
  }
  int biasI32(const std::string& name, std::int32_t n, float scale) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(n));
    for (std::int32_t& v : values) v = static_cast<std::int32_t>(m_random() % 4001) - 2000;
    return b.constant(name, {n}, std::span<const std::int32_t>(values), mw::Quant{scale, 0});
  }
  int s8(const std::string& name, const std::vector<std::int32_t>& shape, mw::Quant q) {
    return b.tensor(name, mw::TensorType::Int8, shape, q);
  }
  // Symmetric int8 weights, one scale per index along `axis` (the output channels).
  int weightsS8PerChannel(const std::string& name, const std::vector<std::int32_t>& shape, int axis,
                          std::vector<float>* scales) {
    Bytes bytes(count(shape));
    for (std::uint8_t& v : bytes) v = static_cast<std::uint8_t>(static_cast<std::int8_t>(m_random() % 255 - 127));
    const auto channels = static_cast<std::size_t>(shape[static_cast<std::size_t>(axis)]);
    scales->clear();
    for (std::size_t c = 0; c < channels; ++c) scales->push_back(0.002f * static_cast<float>(1 + c % 5));
    return b.constant(name, mw::TensorType::Int8, shape, bytes,
                      mw::ChannelQuant{*scales, std::vector<std::int64_t>(channels, 0), axis});
  }
  int biasI32PerChannel(const std::string& name, float inputScale, const std::vector<float>& weightScales) {
    std::vector<std::int32_t> values(weightScales.size());
    std::vector<float> scales;
    for (std::int32_t& v : values) v = static_cast<std::int32_t>(m_random() % 4001) - 2000;
    for (const float w : weightScales) scales.push_back(inputScale * w);
    return b.constant(name, {static_cast<std::int32_t>(values.size())}, std::span<const std::int32_t>(values),
                      mw::ChannelQuant{scales, std::vector<std::int64_t>(scales.size(), 0), 0});
  }
  int constF32(const std::string& name, const std::vector<std::int32_t>& shape) {
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> values(count(shape));
    for (float& v : values) v = d(m_random);
    return b.constant(name, shape, std::span<const float>(values));
  }

 private:
  static std::size_t count(const std::vector<std::int32_t>& shape) {
    std::size_t n = 1;
    for (std::int32_t d : shape) n *= static_cast<std::size_t>(d);
    return n;
  }
  std::mt19937 m_random{77};
};

struct SmallCase {
  const char* name;
  std::function<void(Small&)> build;  // sets the model's inputs and outputs
};

const mw::Quant kImage{1.0f / 128, 128}, kWeights{0.02f, 128}, kRelu6{6.0f / 255, 0};

const SmallCase kSmallCases[] = {
    {"ConvolutionSameRelu6",
     [](Small& m) {
       const int in = m.u8("in", {1, 9, 9, 3}, kImage), out = m.u8("out", {1, 9, 9, 4}, kRelu6);
       m.b.conv2d(in, m.weightsU8("w", {4, 3, 3, 3}, kWeights), m.biasI32("b", 4, kImage.scale * kWeights.scale), out,
                  {.activation = mw::Activation::Relu6});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"ConvolutionValidStride2",
     [](Small& m) {
       const int in = m.u8("in", {1, 9, 9, 3}, kImage), out = m.u8("out", {1, 4, 4, 5}, {0.03f, 120});
       m.b.conv2d(in, m.weightsU8("w", {5, 3, 3, 3}, kWeights), m.biasI32("b", 5, kImage.scale * kWeights.scale), out,
                  {.padding = mw::Padding::Valid, .strideH = 2, .strideW = 2});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"DepthwiseSameRelu6",
     [](Small& m) {
       const int in = m.u8("in", {1, 9, 9, 3}, kImage), out = m.u8("out", {1, 9, 9, 3}, kRelu6);
       m.b.depthwiseConv2d(in, m.weightsU8("w", {1, 3, 3, 3}, kWeights),
                           m.biasI32("b", 3, kImage.scale * kWeights.scale), out,
                           {.activation = mw::Activation::Relu6});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"DepthwiseMultiplier2ValidStride2",
     [](Small& m) {
       const int in = m.u8("in", {1, 9, 9, 3}, kImage), out = m.u8("out", {1, 4, 4, 6}, {0.02f, 128});
       m.b.depthwiseConv2d(in, m.weightsU8("w", {1, 3, 3, 6}, kWeights),
                           m.biasI32("b", 6, kImage.scale * kWeights.scale), out,
                           {.padding = mw::Padding::Valid, .strideH = 2, .strideW = 2, .depthMultiplier = 2});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"AddOfDifferentScalesRelu",
     [](Small& m) {
       const int a = m.u8("a", {1, 5, 5, 4}, {0.05f, 100}), c = m.u8("b", {1, 5, 5, 4}, {0.02f, 140});
       const int out = m.u8("out", {1, 5, 5, 4}, {0.06f, 20});
       m.b.add(a, c, out, mw::Activation::Relu);
       m.b.inputs({a, c});
       m.b.outputs({out});
     }},
    {"ConcatenationOfDifferentScales",
     [](Small& m) {
       const int a = m.u8("a", {1, 4, 4, 2}, {0.05f, 100}), c = m.u8("b", {1, 4, 4, 3}, {0.1f, 128});
       const int out = m.u8("out", {1, 4, 4, 5}, {0.1f, 128});
       m.b.concatenation({a, c}, out, 3);
       m.b.inputs({a, c});
       m.b.outputs({out});
     }},
    {"AveragePool2x2",
     [](Small& m) {
       const int in = m.u8("in", {1, 8, 8, 3}, kImage), out = m.u8("out", {1, 4, 4, 3}, kImage);
       m.b.averagePool2d(in, out);
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"MaxPool3x3SameStride2",
     [](Small& m) {
       const int in = m.u8("in", {1, 9, 9, 3}, kImage), out = m.u8("out", {1, 5, 5, 3}, kImage);
       m.b.maxPool2d(in, out, {.padding = mw::Padding::Same, .filterH = 3, .filterW = 3});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"LogisticAndReshape",
     [](Small& m) {
       const int in = m.u8("in", {1, 4, 4, 3}, {0.1f, 128}), out = m.u8("out", {1, 4, 4, 3}, {1.0f / 256, 0});
       const int flat = m.u8("flat", {1, 48}, {1.0f / 256, 0});
       m.b.op(mw::Builtin::Logistic, {in}, {out});
       m.b.reshape(out, flat, {1, 48}, true);
       m.b.inputs({in});
       m.b.outputs({out, flat});
     }},
    {"StandaloneReluAndRelu6",
     [](Small& m) {
       const int in = m.u8("in", {1, 6, 6, 2}, {0.05f, 128});
       const int relu = m.u8("relu", {1, 6, 6, 2}, {0.03f, 0}), relu6 = m.u8("relu6", {1, 6, 6, 2}, kRelu6);
       m.b.op(mw::Builtin::Relu, {in}, {relu});
       m.b.op(mw::Builtin::Relu6, {in}, {relu6});
       m.b.inputs({in});
       m.b.outputs({relu, relu6});
     }},
    {"DequantizeAndQuantize",
     [](Small& m) {
       const int in = m.u8("in", {1, 4, 4, 3}, {0.05f, 100}), real = m.f32("real", {1, 4, 4, 3});
       const int back = m.u8("back", {1, 4, 4, 3}, {0.02f, 128});
       m.b.op(mw::Builtin::Dequantize, {in}, {real});
       m.b.op(mw::Builtin::Quantize, {real}, {back});
       m.b.inputs({in});
       m.b.outputs({real, back});
     }},
    {"MulOfDifferentScalesRelu",
     [](Small& m) {
       const int a = m.u8("a", {1, 5, 5, 4}, {0.05f, 100}), c = m.u8("b", {1, 5, 5, 4}, {0.02f, 140});
       const int out = m.u8("out", {1, 5, 5, 4}, {0.08f, 30});
       m.b.mul(a, c, out, mw::Activation::Relu);
       m.b.inputs({a, c});
       m.b.outputs({out});
     }},
    {"MulBroadcastPerChannel",
     [](Small& m) {
       const int a = m.u8("a", {1, 4, 4, 3}, {0.05f, 100}), c = m.u8("b", {3}, {0.01f, 0});
       const int out = m.u8("out", {1, 4, 4, 3}, {0.03f, 128});
       m.b.mul(a, c, out);
       m.b.inputs({a, c});
       m.b.outputs({out});
     }},
    {"SubRelu6",
     [](Small& m) {
       const int a = m.u8("a", {1, 5, 5, 4}, {0.05f, 100}), c = m.u8("b", {1, 5, 5, 4}, {0.02f, 140});
       const int out = m.u8("out", {1, 5, 5, 4}, kRelu6);
       m.b.sub(a, c, out, mw::Activation::Relu6);
       m.b.inputs({a, c});
       m.b.outputs({out});
     }},
    {"HardSwish",
     [](Small& m) {
       const int in = m.u8("in", {1, 6, 6, 3}, {0.05f, 128}), out = m.u8("out", {1, 6, 6, 3}, {0.027f, 14});
       m.b.op(mw::Builtin::HardSwish, {in}, {out});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    // Arm NN 20.08 pads quantised tensors with byte 0, the format with the zero point: they agree
    // where the two are the same.
    {"PadHeightAndWidth",
     [](Small& m) {
       const int in = m.u8("in", {1, 4, 4, 3}, {0.05f, 0}), out = m.u8("out", {1, 7, 7, 3}, {0.05f, 0});
       m.b.pad(in, out, {0, 0, 1, 2, 2, 1, 0, 0});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"MeanOverHeightAndWidthKeepingThem",
     [](Small& m) {
       const int in = m.u8("in", {1, 5, 6, 4}, {0.05f, 100}), out = m.u8("out", {1, 1, 1, 4}, {0.01f, 128});
       m.b.mean(in, out, {1, 2}, true);
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    // Arm NN 20.08 cannot take a negative axis.
    {"MeanOverChannelsDroppingThem",
     [](Small& m) {
       const int in = m.u8("in", {1, 3, 4, 6}, {0.05f, 100}), out = m.u8("out", {1, 3, 4}, {0.02f, 128});
       m.b.mean(in, out, {3}, false);
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    // Arm NN 20.08 samples resizes with centred pixels differently from the format's rule (the
    // runtime's own operator tests check those against the rule itself), and rounds the nearest
    // neighbour of aligned corners down: only the cases it reads as the format does are here.
    {"ResizeBilinearAlignedCorners",
     [](Small& m) {
       const int in = m.u8("in", {1, 4, 5, 3}, kImage), out = m.u8("out", {1, 7, 9, 3}, kImage);
       m.b.resizeBilinear(in, out, 7, 9, {.alignCorners = true});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"ResizeBilinearLegacy",
     [](Small& m) {
       const int in = m.u8("in", {1, 4, 5, 3}, kImage), out = m.u8("out", {1, 6, 8, 3}, kImage);
       m.b.resizeBilinear(in, out, 6, 8);
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"ResizeNearestNeighbor",
     [](Small& m) {
       const int in = m.u8("in", {1, 4, 5, 3}, kImage), out = m.u8("out", {1, 8, 10, 3}, kImage);
       m.b.resizeNearestNeighbor(in, out, 8, 10);
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"StridedSliceWithStepsAndMasks",
     [](Small& m) {
       const int in = m.u8("in", {1, 6, 7, 4}, kImage), out = m.u8("out", {1, 2, 7, 3}, kImage);
       m.b.stridedSlice(in, out, {0, 1, 5, 1}, {1, 5, 0, 4}, {1, 2, 1, 1}, {.begin = 4, .end = 4});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"StridedSliceBackwardsDroppingADimension",
     [](Small& m) {
       const int in = m.u8("in", {1, 6, 7, 4}, kImage), out = m.u8("out", {1, 3, 4}, kImage);
       m.b.stridedSlice(in, out, {0, -1, 2, 0}, {1, 0, 3, 4}, {1, -2, 1, 1}, {.shrink = 4});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    // int8: per-channel filters, as the converter's full-integer models have them.
    {"Int8ConvolutionPerChannelRelu6",
     [](Small& m) {
       const mw::Quant in8{1.0f / 128, 0}, out8{6.0f / 255, -128};
       const int in = m.s8("in", {1, 9, 9, 3}, in8), out = m.s8("out", {1, 5, 5, 6}, out8);
       std::vector<float> scales;
       const int w = m.weightsS8PerChannel("w", {6, 3, 3, 3}, 0, &scales);
       m.b.conv2d(in, w, m.biasI32PerChannel("b", in8.scale, scales), out,
                  {.strideH = 2, .strideW = 2, .activation = mw::Activation::Relu6});
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"Int8DepthwisePerChannel",
     [](Small& m) {
       const mw::Quant in8{0.05f, -10}, out8{0.03f, 5};
       const int in = m.s8("in", {1, 8, 8, 4}, in8), out = m.s8("out", {1, 8, 8, 4}, out8);
       std::vector<float> scales;
       const int w = m.weightsS8PerChannel("w", {1, 3, 3, 4}, 3, &scales);
       m.b.depthwiseConv2d(in, w, m.biasI32PerChannel("b", in8.scale, scales), out);
       m.b.inputs({in});
       m.b.outputs({out});
     }},
    {"Int8AddMulAndPools",
     [](Small& m) {
       const int a = m.s8("a", {1, 6, 6, 3}, {0.05f, -20}), c = m.s8("b", {1, 6, 6, 3}, {0.02f, 12});
       const int sum = m.s8("sum", {1, 6, 6, 3}, {0.06f, -30}), product = m.s8("product", {1, 6, 6, 3}, {0.05f, 0});
       m.b.add(a, c, sum);
       m.b.mul(a, c, product);
       const int avg = m.s8("avg", {1, 3, 3, 3}, {0.06f, -30}), max = m.s8("max", {1, 3, 3, 3}, {0.06f, -30});
       m.b.averagePool2d(sum, avg);
       m.b.maxPool2d(sum, max);
       m.b.inputs({a, c});
       m.b.outputs({sum, product, avg, max});
     }},
    {"Int8LogisticConcatenationAndQuantize",
     [](Small& m) {
       const int in = m.s8("in", {1, 4, 4, 3}, {0.1f, 0}), sig = m.s8("sigmoid", {1, 4, 4, 3}, {1.0f / 256, -128});
       m.b.op(mw::Builtin::Logistic, {in}, {sig});
       const int both = m.s8("both", {1, 4, 4, 6}, {0.1f, 0});
       m.b.concatenation({in, sig}, both, 3);
       const int bytes = m.u8("bytes", {1, 4, 4, 6}, {0.1f, 128}), real = m.f32("real", {1, 4, 4, 3});
       m.b.op(mw::Builtin::Quantize, {both}, {bytes});
       m.b.op(mw::Builtin::Dequantize, {in}, {real});
       m.b.inputs({in});
       m.b.outputs({sig, both, bytes, real});
     }},
    // Floats, every result an output: conv (relu), depthwise (relu6), add, both pools,
    // concatenation, reshape, logistic.
    {"FloatChain",
     [](Small& m) {
       const int in = m.f32("in", {1, 8, 8, 3}), conv = m.f32("conv", {1, 8, 8, 4});
       m.b.conv2d(in, m.constF32("cw", {4, 3, 3, 3}), m.constF32("cb", {4}), conv,
                  {.activation = mw::Activation::Relu});
       const int dw = m.f32("depthwise", {1, 8, 8, 4});
       m.b.depthwiseConv2d(conv, m.constF32("dw", {1, 3, 3, 4}), m.constF32("db", {4}), dw,
                           {.activation = mw::Activation::Relu6});
       const int sum = m.f32("sum", {1, 8, 8, 4});
       m.b.add(conv, dw, sum);
       const int avg = m.f32("avg", {1, 4, 4, 4}), max = m.f32("max", {1, 4, 4, 4});
       m.b.averagePool2d(sum, avg);
       m.b.maxPool2d(sum, max);
       const int both = m.f32("both", {1, 4, 4, 8}), flat = m.f32("flat", {1, 128}), sig = m.f32("sigmoid", {1, 128});
       m.b.concatenation({avg, max}, both, 3);
       m.b.reshape(both, flat, {1, 128});
       m.b.op(mw::Builtin::Logistic, {flat}, {sig});
       m.b.inputs({in});
       m.b.outputs({conv, dw, sum, avg, max, both, flat, sig});
     }},
    // Floats through the operators of the newer detectors.
    {"FloatNewerOperators",
     [](Small& m) {
       const int in = m.f32("in", {1, 6, 6, 4}), scale = m.constF32("scale", {4});
       const int product = m.f32("product", {1, 6, 6, 4}), difference = m.f32("difference", {1, 6, 6, 4});
       m.b.mul(in, scale, product);
       m.b.sub(product, in, difference, mw::Activation::Relu);
       const int swish = m.f32("swish", {1, 6, 6, 4}), padded = m.f32("padded", {1, 8, 7, 4});
       m.b.op(mw::Builtin::HardSwish, {difference}, {swish});
       m.b.pad(swish, padded, {0, 0, 1, 1, 0, 1, 0, 0});
       const int mean = m.f32("mean", {1, 1, 1, 4}), up = m.f32("up", {1, 12, 12, 4}), near = m.f32("near", {1, 3, 9, 4});
       m.b.mean(padded, mean, {1, 2}, true);
       m.b.resizeBilinear(in, up, 12, 12, {.alignCorners = true});
       m.b.resizeNearestNeighbor(in, near, 3, 9);
       const int slice = m.f32("slice", {1, 3, 2, 4});
       m.b.stridedSlice(up, slice, {0, 2, 1, 0}, {1, 11, 5, 4}, {1, 3, 2, 1});
       m.b.inputs({in});
       m.b.outputs({product, difference, swish, padded, mean, up, near, slice});
     }},
};

Bytes randomInput(const Tensor& t, std::uint32_t seed) {
  std::mt19937 random(seed);
  if (t.type != ElementType::Float32) {
    Bytes bytes(t.elementCount());
    for (std::uint8_t& v : bytes) v = static_cast<std::uint8_t>(random());
    return bytes;
  }
  std::uniform_real_distribution<float> d(-2.0f, 2.0f);
  Bytes bytes(t.elementCount() * sizeof(float));
  for (std::size_t i = 0; i < t.elementCount(); ++i) {
    const float v = d(random);
    std::memcpy(bytes.data() + i * sizeof v, &v, sizeof v);
  }
  return bytes;
}

void PrintTo(const SmallCase& c, std::ostream* os) { *os << c.name; }

class SmallModelAgreement : public ::testing::TestWithParam<SmallCase> {};

// Exactly or within one step: the same arithmetic, rounded at most once differently.
TEST_P(SmallModelAgreement, OutputsAgreeWithReferenceWithinOneStep) {
  Small m;
  GetParam().build(m);
  const Bytes file = m.b.finish();
  const reference::ArmnnModel ref(file);
  reference::CApiModel project(file, 2);
  ASSERT_EQ(project.inputs().size(), ref.inputs().size());
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("input seed " + std::to_string(seed));
    std::vector<Bytes> inputs;
    for (const Tensor& t : ref.inputs())
      inputs.push_back(randomInput(t, seed * 31 + static_cast<std::uint32_t>(inputs.size())));
    const Outputs want = ref.run(inputs), got = project.run(inputs);
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [name, tensor] : want) {
      ASSERT_TRUE(got.count(name)) << "the project's runtime has no output " << name;
      EXPECT_TRUE(varies(tensor)) << name << " is constant: the case tests nothing";
      RecordProperty(name + "_difference_" + std::to_string(seed), text(expectAgree(tensor, got.at(name), 1)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Operators, SmallModelAgreement, ::testing::ValuesIn(kSmallCases),
                         [](const ::testing::TestParamInfo<SmallCase>& info) { return std::string(info.param.name); });

// The benchmark's rate rests on this count: output elements times the weights behind each.
TEST(ReferenceModel, CountsMultiplyAccumulatesOfConvolutionsOnly) {
  Small m;
  const int in = m.u8("in", {1, 9, 9, 3}, kImage), conv = m.u8("conv", {1, 9, 9, 4}, kRelu6);
  m.b.conv2d(in, m.weightsU8("w", {4, 3, 3, 3}, kWeights), m.biasI32("b", 4, kImage.scale * kWeights.scale), conv);
  const int dw = m.u8("dw", {1, 4, 4, 8}, kRelu6);
  m.b.depthwiseConv2d(conv, m.weightsU8("dww", {1, 3, 3, 8}, kWeights),
                      m.biasI32("dwb", 8, kRelu6.scale * kWeights.scale), dw,
                      {.padding = mw::Padding::Valid, .strideH = 2, .strideW = 2, .depthMultiplier = 2});
  const int sum = m.u8("sum", {1, 4, 4, 8}, kRelu6);
  m.b.add(dw, dw, sum);
  m.b.inputs({in});
  m.b.outputs({sum});
  const reference::ArmnnModel ref(m.b.finish());
  EXPECT_EQ(ref.multiplyAccumulates(), 9u * 9 * 4 * (3 * 3 * 3) + 4u * 4 * 8 * (3 * 3));
}

}  // namespace
