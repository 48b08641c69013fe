// The usual mobile detector's shape: its anchor grids, and weights given by a trainer landing in
// the file.
#include <gtest/gtest.h>
#include <tflite_schema/model_generated.h>

#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "modelwriter/MobileSsd.h"

namespace {

namespace mw = wreckroom::modelwriter;
namespace schema = wreckroom::tflite_schema;

TEST(MobileSsd, AnchorsCoverEveryGridCellInTheHeadsOrder) {
  struct Case {
    mw::SsdDescription d;
    std::size_t anchors;
    int firstSide;
  };
  for (const Case& c : {Case{mw::SsdDescription::mobile300(), 1917, 19}, Case{mw::SsdDescription::small64(), 288, 8}}) {
    SCOPED_TRACE(c.d.inputSize);
    const std::vector<float> a = mw::ssdAnchors(c.d);
    ASSERT_EQ(a.size(), c.anchors * 4);
    for (std::size_t i = 0; i < a.size(); i += 4) {
      EXPECT_GT(a[i], 0.0f);
      EXPECT_LT(a[i], 1.0f);
      EXPECT_GT(a[i + 1], 0.0f);
      EXPECT_LT(a[i + 1], 1.0f);
      EXPECT_GT(a[i + 2], 0.0f);
      EXPECT_GT(a[i + 3], 0.0f);
    }
    // The first grid's first cell: three boxes about its centre, a small square, a wide and a tall one.
    const float centre = 0.5f / static_cast<float>(c.firstSide);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(a[k * 4], centre);
      EXPECT_FLOAT_EQ(a[k * 4 + 1], centre);
    }
    EXPECT_FLOAT_EQ(a[2], a[3]);
    EXPECT_GT(a[7], a[6]);
    EXPECT_LT(a[11], a[10]);
    // The next anchors move one cell to the right.
    EXPECT_FLOAT_EQ(a[13], 1.5f / static_cast<float>(c.firstSide));
  }
}

TEST(MobileSsd, AnchorSizesRunFromTheMinimumToTheMaximumScale) {
  mw::SsdDescription d = mw::SsdDescription::small64();
  d.minScale = 0.1f;
  d.maxScale = 0.5f;
  const std::vector<float> a = mw::ssdAnchors(d);
  // The first grid's smallest box is half the minimum; the last grid (4 x 4 cells after the
  // first grid's 8 x 8 x 3 boxes) starts with a square of the maximum.
  EXPECT_FLOAT_EQ(a[2], 0.05f);
  EXPECT_FLOAT_EQ(a[3], 0.05f);
  const std::size_t last = 8 * 8 * 3 * 4;
  EXPECT_FLOAT_EQ(a[last + 2], 0.5f);
  EXPECT_FLOAT_EQ(a[last + 3], 0.5f);
}

TEST(MobileSsd, GivenWeightsAreWrittenUnderTheirNames) {
  const mw::SsdDescription d = mw::SsdDescription::small64();
  std::map<std::string, float> given;
  const std::vector<std::uint8_t> file =
      mw::floatSsd(d, [&](const std::string& name, const std::vector<std::int32_t>& shape) {
        std::size_t n = 1;
        for (const std::int32_t s : shape) n *= static_cast<std::size_t>(s);
        const float value = static_cast<float>(given.size()) / 100;
        given[name] = value;
        return std::vector<float>(n, value);
      });
  const schema::Model& model = *schema::GetModel(file.data());
  const schema::SubGraph& graph = *model.subgraphs()->Get(0);
  std::set<std::string> found;
  for (const schema::Tensor* t : *graph.tensors()) {
    const auto entry = given.find(t->name()->str());
    if (entry == given.end()) continue;
    found.insert(entry->first);
    const auto* data = model.buffers()->Get(t->buffer())->data();
    ASSERT_NE(data, nullptr) << entry->first;
    std::vector<float> values(data->size() / sizeof(float));
    std::memcpy(values.data(), data->data(), data->size());
    for (const float v : values) ASSERT_EQ(v, entry->second) << entry->first;
  }
  EXPECT_EQ(found.size(), given.size());
  // Every convolution's filter and bias: the stem, 5 blocks of two, 2 grids of two heads.
  EXPECT_EQ(given.size(), 2u * (1 + 5 * 2 + 2 * 2));
  EXPECT_TRUE(given.count("block3/depthwise/weights"));
  EXPECT_TRUE(given.count("grid1/classes/bias"));

  EXPECT_THROW(
      mw::floatSsd(d, [](const std::string&, const std::vector<std::int32_t>&) { return std::vector<float>(3); }),
      std::invalid_argument);
}

}  // namespace
