// The detection post-processing custom operator of single-shot detectors: decodes the box
// encodings against the anchors, keeps the best boxes by non-maximum suppression (across classes,
// or per class when the options ask for "regular" suppression) and writes the top detections.
//
// Inputs: box encodings [1, boxes, >= 4] (y, x, h, w per box), class scores [1, boxes, classes
// (+ background)], anchors [boxes, 4] (y, x, h, w); float32, uint8 or int8. Outputs (float32): boxes
// [1, n, 4] (ymin, xmin, ymax, xmax), classes [1, n], scores [1, n], count [1], with
// n = max_detections * max_classes_per_detection; rows past the count are zero.
#include <flatbuffers/flexbuffers.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "Operator.h"
#include "Quantization.h"

namespace wreckroom::tflite {
namespace {

// Upper bound on max_detections * max_classes_per_detection. readOptions enforces it in 64 bits,
// which is why prepare can multiply the two in 32 bits without overflow.
constexpr std::int32_t kMaxOutputRows = 10000;

struct Box {
  float ymin, xmin, ymax, xmax;
};

struct Options {
  std::int32_t maxDetections = 0;
  std::int32_t maxClassesPerDetection = 0;
  std::int32_t detectionsPerClass = 100;
  bool regularNms = false;
  float scoreThreshold = 0;
  float iouThreshold = 0;
  std::int32_t classes = 0;
  float yScale = 0, xScale = 0, hScale = 0, wScale = 0;
};

// Divides the shared area by the area of the union. A box without area gives 0 before the
// division, so the divisor stays above zero. For (0, 0, 2, 2) and (1, 0, 3, 2) both areas are 4, h
// is 1 and w is 2, which gives 2 / (4 + 4 - 2) = 0.33.
float intersectionOverUnion(const Box& a, const Box& b) {
  const float areaA = (a.ymax - a.ymin) * (a.xmax - a.xmin);
  const float areaB = (b.ymax - b.ymin) * (b.xmax - b.xmin);
  if (areaA <= 0 || areaB <= 0) return 0;
  const float h = std::max(std::min(a.ymax, b.ymax) - std::max(a.ymin, b.ymin), 0.0f);
  const float w = std::max(std::min(a.xmax, b.xmax) - std::max(a.xmin, b.xmin), 0.0f);
  const float intersection = h * w;
  return intersection / (areaA + areaB - intersection);
}

// The constructor settles what cannot change later (types and options), prepare checks the shapes
// and sets m_boxCount, and plan sizes the buffers from it. Each run refills those buffers before
// it selects anything, so no result carries over from one run to the next.
class DetectionPostProcess final : public Operator {
 public:
  explicit DetectionPostProcess(const OperatorSite& site) : m_site(site) {
    m_site.expectArity(3, 3, 4);
    for (std::size_t i = 0; i < 3; ++i) {
      const TfLiteTensor& in = m_site.input(i);
      m_site.expect(in.type == kTfLiteFloat32 || is8Bit(in.type),
                    std::string("does not read input ") + typeName(in.type));
      if (is8Bit(in.type)) m_site.quantisation(in);
    }
    for (const TfLiteTensor* out : m_site.outputs)
      m_site.expect(out->type == kTfLiteFloat32, std::string("does not write output ") + typeName(out->type));
    readOptions();
  }

  void prepare() override {
    const Shape &boxes = m_site.input(0).dims, &scores = m_site.input(1).dims, &anchors = m_site.input(2).dims;
    // More than four values per box are accepted; decodeBoxes steps over the extra ones with its
    // stride.
    m_site.expect(boxes.size() == 3 && boxes[0] == 1 && boxes[2] >= 4,
                  "the box encodings must be [1, boxes, 4 or more], they are " + shapeText(boxes));
    m_boxCount = static_cast<std::size_t>(boxes[1]);
    // Score columns beyond num_classes are allowed, and score() skips them at the front of each
    // box's row. Fewer columns would make its offset wrap around, since it is computed in an
    // unsigned type.
    m_site.expect(scores.size() == 3 && scores[0] == 1 && static_cast<std::size_t>(scores[1]) == m_boxCount &&
                      scores[2] >= m_options.classes,
                  "the class scores " + shapeText(scores) + " do not fit the box encodings " + shapeText(boxes) +
                      " and " + std::to_string(m_options.classes) + " classes");
    m_site.expect(anchors.size() == 2 && static_cast<std::size_t>(anchors[0]) == m_boxCount && anchors[1] == 4,
                  "the anchors " + shapeText(anchors) + " do not fit the box encodings " + shapeText(boxes));
    // With max_detections 10 and max_classes_per_detection 3 the outputs have 30 rows, whatever
    // the input holds. The shapes therefore never depend on how many boxes survive.
    const std::int32_t rows = m_options.maxDetections * m_options.maxClassesPerDetection;
    m_site.output(0).dims = {1, rows, 4};
    m_site.output(1).dims = {1, rows};
    m_site.output(2).dims = {1, rows};
    m_site.output(3).dims = {1};
  }

  void plan(pthreadpool_t) override {
    // Both buffers are indexed without bounds checks later on, so they must follow the shapes that
    // prepare has just accepted. The scores keep their background columns.
    m_decoded.resize(m_boxCount);
    m_scores.resize(m_site.input(1).elementCount());
  }

  void run(pthreadpool_t) override {
    // Boxes and scores must both be ready before the selection below, because suppress compares
    // m_decoded and score() reads m_scores.
    decodeBoxes();
    read(m_site.input(1), m_scores.data());
    // A score that is not a number ranks below every other.
    std::replace_if(m_scores.begin(), m_scores.end(), [](float s) { return std::isnan(s); },
                    -std::numeric_limits<float>::infinity());
    // write touches just the rows of the chosen detections, so clearing first is what makes the
    // other rows zero instead of leftovers from the previous run.
    for (const TfLiteTensor* out : m_site.outputs) std::fill_n(out->as<float>(), out->elementCount(), 0.0f);
    const std::size_t count = m_options.regularNms ? selectPerClass() : selectAcrossClasses();
    *m_site.output(3).as<float>() = static_cast<float>(count);
  }

 private:
  // Fills m_options from the FlexBuffer map and then checks the values the rest of the class
  // divides by, multiplies or uses as sizes. A missing key reads as zero, so leaving out
  // num_classes, for example, fails the check below.
  void readOptions() {
    const flatbuffers::Vector<std::uint8_t>* bytes = m_site.op->custom_options();
    m_site.expect(bytes && bytes->size() > 0, "has no options");
    // Verification has to come before GetRoot, because the FlexBuffer accessors follow offsets
    // found in the bytes without checking them.
    m_site.expect(flexbuffers::VerifyBuffer(bytes->data(), bytes->size()), "its options are not a valid FlexBuffer");
    const flexbuffers::Map map = flexbuffers::GetRoot(bytes->data(), bytes->size()).AsMap();
    Options& o = m_options;
    o.maxDetections = map["max_detections"].AsInt32();
    o.maxClassesPerDetection = map["max_classes_per_detection"].AsInt32();
    // These two keys are optional: the null test keeps the defaults of 100 and false, where a
    // plain read would replace them with zero.
    if (!map["detections_per_class"].IsNull()) o.detectionsPerClass = map["detections_per_class"].AsInt32();
    if (!map["use_regular_nms"].IsNull()) o.regularNms = map["use_regular_nms"].AsBool();
    o.scoreThreshold = map["nms_score_threshold"].AsFloat();
    o.iouThreshold = map["nms_iou_threshold"].AsFloat();
    o.classes = map["num_classes"].AsInt32();
    o.yScale = map["y_scale"].AsFloat();
    o.xScale = map["x_scale"].AsFloat();
    o.hScale = map["h_scale"].AsFloat();
    o.wScale = map["w_scale"].AsFloat();
    m_site.expect(o.classes > 0, "num_classes must be positive");
    // One factor is widened first, so that 100000 * 100000 is compared as 10^10 instead of
    // overflowing 32 bits.
    m_site.expect(o.maxDetections >= 0 && o.maxClassesPerDetection > 0 &&
                      std::int64_t{o.maxDetections} * o.maxClassesPerDetection <= kMaxOutputRows,
                  "max_detections and max_classes_per_detection must be positive and give at most " +
                      std::to_string(kMaxOutputRows) + " rows");
    m_site.expect(o.detectionsPerClass > 0, "detections_per_class must be positive");
    // Suppression needs an overlap strictly above this threshold. As zero is excluded, boxes that
    // do not touch never remove each other.
    m_site.expect(o.iouThreshold > 0 && o.iouThreshold <= 1, "nms_iou_threshold must be in (0, 1]");
    // A finite threshold also keeps out the minus infinity that run stores for scores that are not
    // numbers, as suppress takes a score only when it is at least the threshold.
    m_site.expect(std::isfinite(o.scoreThreshold), "nms_score_threshold must be finite");
    // decodeBoxes divides by all four scales.
    for (const float scale : {o.yScale, o.xScale, o.hScale, o.wScale})
      m_site.expect(std::isfinite(scale) && scale > 0, "the box scales must be positive");
  }

  // The tensor's values as floats, dequantised when they are 8-bit.
  static void read(const TfLiteTensor& t, float* out) {
    for (std::size_t i = 0; i < t.elementCount(); ++i) out[i] = realValue(t, i);
  }

  static float value(const TfLiteTensor& t, std::size_t i) { return realValue(t, i); }

  // Turns each encoding into corners: the centre is the encoded offset times the anchor's size
  // plus the anchor's centre, and the size is the anchor's size times an exponential. With anchor
  // y 0.5 and h 0.2, yScale 10, encoded y 1 and encoded h 0, the centre is 1 / 10 * 0.2 + 0.5 =
  // 0.52 and halfH is 0.1, so the box spans 0.42 to 0.62.
  void decodeBoxes() {
    const TfLiteTensor &encodings = m_site.input(0), &anchors = m_site.input(2);
    const auto stride = static_cast<std::size_t>(encodings.dims[2]);
    const Options& o = m_options;
    for (std::size_t i = 0; i < m_boxCount; ++i) {
      const float ay = value(anchors, i * 4), ax = value(anchors, i * 4 + 1);
      const float ah = value(anchors, i * 4 + 2), aw = value(anchors, i * 4 + 3);
      const float y = value(encodings, i * stride) / o.yScale * ah + ay;
      const float x = value(encodings, i * stride + 1) / o.xScale * aw + ax;
      const float halfH = 0.5f * std::exp(value(encodings, i * stride + 2) / o.hScale) * ah;
      const float halfW = 0.5f * std::exp(value(encodings, i * stride + 3) / o.wScale) * aw;
      m_decoded[i] = {y - halfH, x - halfW, y + halfH, x + halfW};
      // The exponential is never negative, so corners swap only when the anchor's own height or
      // width is negative. A box of zero size passes and later overlaps nothing.
      if (m_decoded[i].ymin > m_decoded[i].ymax || m_decoded[i].xmin > m_decoded[i].xmax)
        m_site.refuse("anchor " + std::to_string(i) + " decodes to an inverted box");
    }
  }

  // Boxes by decreasing score (ties in box order) that pass the score threshold, each kept unless
  // it overlaps a better kept box by more than the IoU threshold; at most `limit` of them.
  std::vector<std::size_t> suppress(const std::vector<float>& scores, std::size_t limit) const {
    // Holds box indices instead of scores, so that the sorted list still says which box each entry
    // is.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < scores.size(); ++i)
      if (scores[i] >= m_options.scoreThreshold) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
    // Indexed by rank in `order`, not by box number.
    std::vector<bool> active(order.size(), true);
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < order.size() && kept.size() < limit; ++i) {
      if (!active[i]) continue;
      kept.push_back(order[i]);
      // Only lower ranks need testing, since everything above was already kept or dropped. A
      // dropped box suppresses nothing: if box 0 overlaps 1 and box 1 overlaps 2, but 0 and 2 are
      // apart, then 0 and 2 are both kept.
      for (std::size_t j = i + 1; j < order.size(); ++j)
        if (active[j] && intersectionOverUnion(m_decoded[order[i]], m_decoded[order[j]]) > m_options.iouThreshold)
          active[j] = false;
    }
    return kept;
  }

  // Looks up a class without its background columns. With 91 columns and 90 classes the offset is
  // 1, so class 0 reads column 1.
  float score(std::size_t box, std::size_t cls) const {
    const auto perBox = static_cast<std::size_t>(m_site.input(1).dims[2]);
    const std::size_t offset = perBox - static_cast<std::size_t>(m_options.classes);  // background scores first
    return m_scores[box * perBox + offset + cls];
  }

  // Stores one detection in the three row outputs. The caller keeps `row` below the row count
  // fixed in prepare; the class number written does not count the background.
  void write(std::size_t row, std::size_t box, std::size_t cls, float value) const {
    const Box& b = m_decoded[box];
    float* out = m_site.output(0).as<float>() + row * 4;
    out[0] = b.ymin;
    out[1] = b.xmin;
    out[2] = b.ymax;
    out[3] = b.xmax;
    m_site.output(1).as<float>()[row] = static_cast<float>(cls);
    m_site.output(2).as<float>()[row] = value;
  }

  // Suppression over each box's best score; each kept box reports its best classes.
  std::size_t selectAcrossClasses() {
    const auto classes = static_cast<std::size_t>(m_options.classes);
    // Capped at the number of classes, since partial_sort cannot rank more entries than `order`
    // has. Both values are at least 1, so order[0] below is the box's best class.
    const std::size_t perDetection = std::min(static_cast<std::size_t>(m_options.maxClassesPerDetection), classes);
    std::vector<float> best(m_boxCount);
    std::vector<std::size_t> ranked(m_boxCount * perDetection);
    std::vector<std::size_t> order(classes);
    for (std::size_t b = 0; b < m_boxCount; ++b) {
      std::iota(order.begin(), order.end(), 0);
      std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(perDetection), order.end(),
                        [&](std::size_t x, std::size_t y) {
                          // Equal scores fall back to the lower class number, because partial_sort
                          // gives no order of its own to ties.
                          return score(b, x) > score(b, y) || (score(b, x) == score(b, y) && x < y);
                        });
      std::copy_n(order.begin(), perDetection, ranked.begin() + static_cast<std::ptrdiff_t>(b * perDetection));
      best[b] = score(b, order[0]);
    }
    const std::vector<std::size_t> kept = suppress(best, static_cast<std::size_t>(m_options.maxDetections));
    for (std::size_t k = 0; k < kept.size(); ++k)
      for (std::size_t c = 0; c < perDetection; ++c) {
        const std::size_t cls = ranked[kept[k] * perDetection + c];
        // Rows are spaced by the option, not by the capped number. With an option of 3 and only 2
        // classes, the second box starts at row 3 and row 2 stays zero.
        write(k * static_cast<std::size_t>(m_options.maxClassesPerDetection) + c, kept[k], cls, score(kept[k], cls));
      }
    // Counts boxes, not rows: two kept boxes with three classes each fill six rows and return 2.
    return kept.size();
  }

  // Suppression within each class; the best of all classes' survivors are reported.
  std::size_t selectPerClass() {
    struct Candidate {
      float score;
      std::size_t box, cls;
    };
    std::vector<Candidate> candidates;
    std::vector<float> classScores(m_boxCount);
    for (std::size_t c = 0; c < static_cast<std::size_t>(m_options.classes); ++c) {
      for (std::size_t b = 0; b < m_boxCount; ++b) classScores[b] = score(b, c);
      // Each class runs its own suppression, so one box can enter the list once for every class in
      // which it survives.
      for (const std::size_t b : suppress(classScores, static_cast<std::size_t>(m_options.detectionsPerClass)))
        candidates.push_back({classScores[b], b, c});
    }
    // The stable sort leaves equal scores in the order they were added, lower class first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    // max_classes_per_detection is at least 1, so this count cannot exceed the rows of the output.
    const std::size_t count = std::min(candidates.size(), static_cast<std::size_t>(m_options.maxDetections));
    for (std::size_t k = 0; k < count; ++k) write(k, candidates[k].box, candidates[k].cls, candidates[k].score);
    return count;
  }

  OperatorSite m_site;
  Options m_options;
  std::size_t m_boxCount = 0;
  std::vector<Box> m_decoded;
  // Flat copy of the score tensor, one run of columns per box, including any background.
  std::vector<float> m_scores;
};

}  // namespace

std::unique_ptr<Operator> makeDetectionPostProcess(const OperatorSite& site) {
  return std::make_unique<DetectionPostProcess>(site);
}

}  // namespace wreckroom::tflite
