// Detectors run by the project's runtime and by an independent reading of the same file (Arm NN's
// reference backend), compared tensor by tensor and detection by detection. Included by the test
// programs that instantiate DetectorAgreement with their models.
#pragma once
#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <tflite_schema/model_generated.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ArmnnReference.h"
#include "CApiModel.h"
#include "modelwriter/Calibration.h"
#include "modelwriter/ModelWriter.h"

// Tests read better without the namespace; each test program includes this once.
namespace agreement {

namespace mw = wreckroom::modelwriter;
using reference::ElementType;
using reference::Tensor;
using Outputs = std::map<std::string, Tensor>;
using Bytes = std::vector<std::uint8_t>;

// ---- pictures ---------------------------------------------------------------------------------

enum class Pattern { Gradient, Blocks, Noise };

inline std::string patternName(Pattern p) {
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

inline void PrintTo(Pattern p, std::ostream* os) { *os << patternName(p); }

// Interleaved bytes, top row first.
inline Bytes picture(Pattern pattern, int width, int height, int channels) {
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

inline bool quantised(const Tensor& t) { return t.type == ElementType::UInt8 || t.type == ElementType::Int8; }

inline std::string text(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

inline int quantisedValue(const Tensor& t, std::size_t i) {
  return t.type == ElementType::Int8 ? static_cast<std::int8_t>(t.bytes[i]) : t.bytes[i];
}

// Same element type, shape and quantisation, and values within `steps` quantisation steps, on
// average within `meanSteps` (quantised tensors), or within `floatTolerance` relative to the
// larger magnitude (floats). Returns the largest difference seen, in steps or in absolute value.
inline double expectAgree(const Tensor& ref, const Tensor& got, int steps, float floatTolerance = 1e-5f,
                          double meanSteps = INFINITY) {
  SCOPED_TRACE("tensor " + ref.name);
  EXPECT_EQ(got.type, ref.type);
  EXPECT_EQ(got.shape, ref.shape);
  if (got.type != ref.type || got.shape != ref.shape || got.bytes.size() != ref.bytes.size()) return INFINITY;
  double worst = 0;
  if (quantised(ref)) {
    EXPECT_FLOAT_EQ(got.scale, ref.scale);
    EXPECT_EQ(got.zeroPoint, ref.zeroPoint);
    std::size_t worstAt = 0;
    double total = 0;
    for (std::size_t i = 0; i < ref.bytes.size(); ++i) {
      const int d = std::abs(quantisedValue(ref, i) - quantisedValue(got, i));
      total += d;
      if (d > worst) worst = d, worstAt = i;
    }
    EXPECT_LE(worst, steps) << "at element " << worstAt << ": reference " << quantisedValue(ref, worstAt)
                            << ", project " << quantisedValue(got, worstAt);
    EXPECT_LE(total / static_cast<double>(ref.bytes.size()), meanSteps) << "on average";
    ::testing::Test::RecordProperty(ref.name + "_mean_difference", text(total / static_cast<double>(ref.bytes.size())));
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

// A tensor whose elements are all the same says little about agreement.
inline bool varies(const Tensor& t) {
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
inline std::vector<Detection> detections(const Outputs& outputs, const std::vector<std::string>& names) {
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

inline float iou(const Detection& a, const Detection& b) {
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
inline int expectDetectionsFound(const std::vector<Detection>& from, const std::vector<Detection>& to,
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

inline int expectDetectionsAgree(const std::vector<Detection>& ref, const std::vector<Detection>& got,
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

// Built once per process: each is written, calibrated and optimised for the reference backend.
inline Detector& detector(const std::string& name) {
  static std::map<std::string, std::unique_ptr<Detector>> cache;
  std::unique_ptr<Detector>& d = cache[name];
  if (!d) d = std::make_unique<Detector>(mw::demoModel(name));
  return *d;
}

// A picture in the form the model's input takes: bytes as they are, or floats in [-1, 1].
inline Bytes inputFor(const Tensor& input, Pattern pattern) {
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

// One detector on one picture; the raw tensors may differ by `steps` of their grids, on average
// by `meanSteps`.
struct DetectorCase {
  std::string model;
  Pattern pattern;
  int steps;
  double meanSteps;
};

inline void PrintTo(const DetectorCase& c, std::ostream* os) { *os << c.model << " " << patternName(c.pattern); }

// Every model with every picture.
inline std::vector<DetectorCase> detectorCases(const std::vector<std::string>& models,
                                               const std::vector<Pattern>& patterns, int steps, double meanSteps) {
  std::vector<DetectorCase> cases;
  for (const std::string& m : models)
    for (const Pattern p : patterns) cases.push_back({m, p, steps, meanSteps});
  return cases;
}

inline std::string detectorCaseName(const ::testing::TestParamInfo<DetectorCase>& info) {
  std::string model = info.param.model;
  std::replace(model.begin(), model.end(), '-', '_');
  return model + "_" + patternName(info.param.pattern);
}

class DetectorAgreement : public ::testing::TestWithParam<DetectorCase> {};

TEST_P(DetectorAgreement, RawTensorsAndDetectionsAgreeWithReference) {
  const DetectorCase& c = GetParam();
  Detector& d = detector(c.model);
  ASSERT_EQ(d.names.size(), 6u);
  ASSERT_EQ(d.project.inputs().size(), 1u);
  const Bytes input = inputFor(d.project.inputs()[0], c.pattern);
  const Outputs ref = d.reference.run({input});
  const Outputs got = d.project.run({input});
  for (const std::string& n : d.names) ASSERT_TRUE(got.count(n)) << "the project's runtime has no output " << n;

  const Tensor& encodings = ref.at(d.names[0]);
  const Tensor& scores = ref.at(d.names[1]);
  EXPECT_TRUE(varies(encodings) && varies(scores)) << "the picture leaves the detector's raw outputs constant";
  RecordProperty("box_encodings_difference",
                 text(expectAgree(encodings, got.at(d.names[0]), c.steps, 1e-4f, c.meanSteps)));
  RecordProperty("class_scores_difference", text(expectAgree(scores, got.at(d.names[1]), c.steps, 1e-4f, c.meanSteps)));

  // Every detection that scores at all needs its partner.
  const DetectionTolerance tol{.threshold = 0.02f,
                               .score = quantised(scores) ? static_cast<float>(c.steps) * scores.scale : 1e-4f,
                               .overlap = 0.9f,
                               .slots = ref.at(d.names[4]).elementCount(),
                               .suppression = 0.6f};
  const std::vector<Detection> refDetections = detections(ref, d.detectionNames());
  const std::vector<Detection> gotDetections = detections(got, d.detectionNames());
  const int matched = expectDetectionsAgree(refDetections, gotDetections, tol);
  EXPECT_GT(matched, 0) << "no detection was compared";
  RecordProperty("detections_matched", std::to_string(matched) + " of " + std::to_string(refDetections.size()));
}

}  // namespace agreement
