// Converting CPU images into a caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/ar/CpuImage.h"

namespace {

using ar::ArConversionParams;
using ar::ArCpuImage;
using ar::ArTextureFormat;
using ar::ArTransformation;

// A 4 × 3 RGBA picture whose pixel (x, y) is (x, y, 7, 255).
ArCpuImage picture() {
  // Bytes are appended row by row with x running fastest, four to a pixel, so pixel (x, y) starts
  // at byte (y * 4 + x) * 4 and the picture holds 48 bytes. The format is left at its default,
  // which the refusal messages below name as RGBA32. Each pixel carries its own column and row, so
  // a misplaced one can be told from the output alone.
  auto p = std::make_shared<ar::ArImagePixels>();
  p->width = 4;
  p->height = 3;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      for (std::uint8_t v : {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), std::uint8_t{7}, std::uint8_t{255}})
        p->bytes.push_back(v);
  return ArCpuImage(p);
}

// The (x, y) written at each output pixel, in output order.
std::vector<std::pair<int, int>> sources(const std::vector<std::uint8_t>& out) {
  // Reads the first two bytes of each four-byte pixel, so the buffer length must be a multiple of
  // four. The constant third and fourth bytes are not compared.
  std::vector<std::pair<int, int>> s;
  for (std::size_t i = 0; i < out.size(); i += 4) s.emplace_back(out[i], out[i + 1]);
  return s;
}

TEST(CpuImageConversion, RectangleSizeAndMirrorDecideWhereEachPixelGoes) {
  using P = std::vector<std::pair<int, int>>;
  // The params list the input rectangle as x, y, width, height, then the output width and height,
  // the format and the mirror.
  struct Case {
    const char* what;
    ArConversionParams params;
    // Source pixels in output order. When halving, output column 0 samples at (0 + 0.5) * 4 / 2 =
    // 1 and column 1 at 1.5 * 2 = 3; the single row samples at 0.5 * 2 = 1, hence (1, 1) and (3,
    // 1).
    P expected;
  } cases[] = {
      {"whole, as stored", {{0, 0, 4, 3}, 4, 3, ArTextureFormat::RGBA32, ArTransformation::None},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}},
      {"vertical mirror: the top row comes last", {{0, 0, 4, 3}, 4, 3, ArTextureFormat::RGBA32, ArTransformation::MirrorY},
       {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"horizontal mirror", {{0, 0, 4, 3}, 4, 3, ArTextureFormat::RGBA32, ArTransformation::MirrorX},
       {{3, 0}, {2, 0}, {1, 0}, {0, 0}, {3, 1}, {2, 1}, {1, 1}, {0, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}}},
      {"a rectangle inside", {{1, 1, 2, 2}, 2, 2, ArTextureFormat::RGBA32, ArTransformation::None},
       {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
      {"halved: the middle of each pair", {{0, 0, 4, 2}, 2, 1, ArTextureFormat::RGBA32, ArTransformation::None},
       {{1, 1}, {3, 1}}},
  };
  const ArCpuImage image = picture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Exactly the size the conversion asks for: 48 bytes for a whole picture, 8 for the halved
    // one.
    std::vector<std::uint8_t> out(ArCpuImage::outputSize(c.params), 0);
    image.convert(c.params, out);
    EXPECT_EQ(sources(out), c.expected);
  }
}

TEST(CpuImageConversion, DepthGoesIntoOneFloatAPixel) {
  auto p = std::make_shared<ar::ArImagePixels>();
  p->width = 2;
  p->height = 2;
  p->format = ar::ArImageFormat::DepthFloat32;
  // The top row is 1.0, 1.5 and the bottom row 2.0, 2.5, stored as raw float bytes.
  const float depth[4] = {1.0f, 1.5f, 2.0f, 2.5f};
  p->bytes.resize(sizeof depth);
  std::memcpy(p->bytes.data(), depth, sizeof depth);
  const ArCpuImage image(p);
  EXPECT_EQ(ar::textureFormatFor(image.format()), ArTextureFormat::RFloat);
  // No output format is passed in: wholeImage picks the one that fits the image's own format, here
  // one float a pixel.
  const ArConversionParams params = image.wholeImage(ArTransformation::MirrorY);
  EXPECT_EQ(params.outputFormat, ArTextureFormat::RFloat);
  std::vector<std::uint8_t> out(ArCpuImage::outputSize(params));
  image.convert(params, out);
  float got[4];
  std::memcpy(got, out.data(), sizeof got);
  // The vertical mirror puts the bottom row first. Values are only moved, not computed, so exact
  // comparison holds.
  EXPECT_EQ(got[0], 2.0f);
  EXPECT_EQ(got[1], 2.5f);
  EXPECT_EQ(got[2], 1.0f);
  EXPECT_EQ(got[3], 1.5f);
}

TEST(CpuImageConversion, RefusesWhatItCannotDoWithAClearMessage) {
  const ArConversionParams whole{{0, 0, 4, 3}, 4, 3, ArTextureFormat::RGBA32, ArTransformation::MirrorY};
  struct Case {
    const char* what;
    ArConversionParams params;
    // Apart from the 47-byte case, 48 bytes is enough for each output asked for, so the buffer
    // check cannot hide the refusal being tested.
    std::size_t buffer;
    const char* message;
  } cases[] = {
      {"a buffer one byte short", whole, 47, "the output buffer holds 47 bytes; 4 x 3 RGBA32 needs 48"},
      {"a rectangle past the right edge", {{1, 0, 4, 3}, 4, 3, ArTextureFormat::RGBA32, ArTransformation::None}, 48,
       "the input rectangle at (1, 0) of 4 x 3 is not inside the 4 x 3 image"},
      {"a rectangle above the top", {{0, -1, 2, 2}, 2, 2, ArTextureFormat::RGBA32, ArTransformation::None}, 48,
       "is not inside"},
      {"an empty rectangle", {{0, 0, 0, 3}, 4, 3, ArTextureFormat::RGBA32, ArTransformation::None}, 48, "is not inside"},
      {"an empty output", {{0, 0, 4, 3}, 0, 3, ArTextureFormat::RGBA32, ArTransformation::None}, 48,
       "the output size 0 x 3 is empty"},
      {"a picture as depth", {{0, 0, 4, 3}, 4, 3, ArTextureFormat::RFloat, ArTransformation::None}, 48,
       "a RGBA32 image cannot be converted to RFloat"},
  };
  ArCpuImage image = picture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> out(c.buffer);
    try {
      image.convert(c.params, out);
      // Reached only if convert did not throw, which would otherwise let the case pass unnoticed.
      ADD_FAILURE() << "converted";
    } catch (const ar::ArImageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // After release the same parameters and a large enough buffer are refused too, because the image
  // no longer has pixels to read.
  image.release();
  EXPECT_FALSE(image.valid());
  std::vector<std::uint8_t> out(48);
  EXPECT_THROW(image.convert(whole, out), ar::ArImageError);
}

}  // namespace
