/*
 * Exercises matrices, images, render targets, shaders and bilinear sampling with pixel values
 * small enough to work out by hand. An image has bytes that code writes and pixels that draws see,
 * and apply carries the first over to the second. Shader passes are plain functions that blit runs
 * on a target's pixels, and readPixels copies from the active target into an image. The active
 * target is static state that outlives a test, so the fixture clears it afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/engine/Error.h"
#include "platform/render/RenderMath.h"
#include "platform/render/Sampling.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

namespace {

using render::Color32;

std::vector<Color32> gpu(const render::Texture& t) { return {t.gpuPixels().begin(), t.gpuPixels().end()}; }

void expectPoint(const render::Matrix4x4& m, engine::Vec3 in, engine::Vec3 expected) {
  const engine::Vec3 out = m.multiplyPoint3x4(in);
  EXPECT_NEAR(out.x, expected.x, 1e-6f);
  EXPECT_NEAR(out.y, expected.y, 1e-6f);
  EXPECT_NEAR(out.z, expected.z, 1e-6f);
}

TEST(Matrix4x4, TrsScalesThenTurnsThenMovesAndProductsApplyRightFirst) {
  const auto trs = render::Matrix4x4::TRS({1, 2, 3}, engine::Quat::euler(0, 0, 90), {2, 1, 1});
  // Scaling makes (1, 0, 0) into (2, 0, 0), the quarter turn about Z makes that (0, 2, 0), and the
  // move ends at (1, 4, 3).
  expectPoint(trs, {1, 0, 0}, {1, 4, 3});
  expectPoint(trs, {0, 1, 0}, {0, 2, 3});
  const auto moveThenDouble =
      render::Matrix4x4::TRS({}, engine::Quat::identity(), {2, 2, 2}) * render::Matrix4x4::translate({1, 0, 0});
  // The origin is moved to (1, 0, 0) first and then doubled; the other order would leave it at (1,
  // 0, 0).
  expectPoint(moveThenDouble, {0, 0, 0}, {2, 0, 0});
}

TEST(Texture2D, DrawsSeeOnlyUploadedPixelsAndImagesWithoutAlphaUploadOpaque) {
  render::Texture2D rgb(2, 1, render::TextureFormat::RGB24);
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6};
  std::copy(bytes.begin(), bytes.end(), rgb.rawTextureData().begin());
  EXPECT_EQ(gpu(rgb), (std::vector<Color32>(2, Color32{})));
  rgb.apply();
  EXPECT_EQ(gpu(rgb), (std::vector<Color32>{{1, 2, 3, 255}, {4, 5, 6, 255}}));
  std::vector<Color32> pixels;
  rgb.getPixels32(pixels);
  EXPECT_EQ(pixels, gpu(rgb));
  EXPECT_THROW(render::Texture2D(0, 4), engine::EngineError);
}

// An RGBA image keeps one buffer for both sides: draws see its bytes as written, and the upload
// copies nothing but still counts, so the GL copies follow it.
TEST(Texture2D, RgbaImagesShareTheirBytesWithDrawsAndApplyOnlyCountsTheUpload) {
  render::Texture2D rgba(2, 1);
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(rgba.rawTextureData().size(), bytes.size());
  std::copy(bytes.begin(), bytes.end(), rgba.rawTextureData().begin());
  EXPECT_EQ(gpu(rgba), (std::vector<Color32>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
  const std::uint64_t revision = rgba.revision();
  rgba.apply();
  EXPECT_EQ(rgba.revision(), revision + 1);
  std::vector<Color32> pixels;
  rgba.getPixels32(pixels);
  EXPECT_EQ(pixels, gpu(rgba));
}

class RenderTargetTest : public ::testing::Test {
 protected:
  void TearDown() override { render::RenderTexture::setActive(nullptr); }

  // A shader whose pass 0 fills the target with the material's "_Color" and whose pass 1 copies
  // the source's first pixel.
  static const render::Shader& fillShader() {
    // The static reference registers the shader at the first call and hands the same one to later
    // calls, so tests in one process do not add the name twice.
    static const render::Shader& shader = render::Shader::add(
        "Test/Fill", {[](const render::Texture&, const render::PassTarget& t, const render::Material& m) {
                        // The components are cast straight to bytes, so "_Color" is given here
                        // from 0 to 255 and not from 0 to 1.
                        const render::Vec4 c = m.getVector(render::Shader::propertyToID("_Color"));
                        for (Color32& p : t.pixels) {
                          p = {static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y),
                               static_cast<std::uint8_t>(c.z), static_cast<std::uint8_t>(c.w)};
                        }
                      },
                      [](const render::Texture& source, const render::PassTarget& t, const render::Material&) {
                        for (Color32& p : t.pixels) p = source.gpuPixels()[0];
                      }});
    return shader;
  }
};

TEST_F(RenderTargetTest, BlitRunsTheChosenPassOverTheWholeTargetAndCreatesIt) {
  render::Material material(&fillShader());
  material.setVector(render::Shader::propertyToID("_Color"), {9, 8, 7, 6});
  render::Texture2D source(1, 1);
  // Just the red byte is set, which is why pass 1 later fills the target with (42, 0, 0, 0).
  source.rawTextureData()[0] = 42;
  source.apply();
  render::RenderTexture target(3, 2);
  EXPECT_FALSE(target.isCreated());
  render::blit(source, target, material, 0);
  EXPECT_TRUE(target.isCreated());
  EXPECT_EQ(gpu(target), (std::vector<Color32>(6, Color32{9, 8, 7, 6})));
  render::blit(source, target, material, 1);
  EXPECT_EQ(gpu(target), (std::vector<Color32>(6, Color32{42, 0, 0, 0})));

  // The shader has passes 0 and 1, so 2 is out of range. The next line checks that a target is
  // refused as its own source.
  EXPECT_THROW(render::blit(source, target, material, 2), engine::EngineError);
  EXPECT_THROW(render::blit(target, target, material, 0), engine::EngineError);
  target.release();
  EXPECT_FALSE(target.isCreated());
  render::RenderTexture other(1, 1);
  EXPECT_THROW(render::blit(target, other, material, 0), engine::EngineError) << "a released target has no pixels";
}

TEST_F(RenderTargetTest, ReadPixelsCopiesFromTheActiveTargetIntoTheImagesFormat) {
  render::Material material(&fillShader());
  material.setVector(render::Shader::propertyToID("_Color"), {10, 20, 30, 40});
  render::Texture2D source(1, 1);
  render::RenderTexture target(2, 2);
  render::blit(source, target, material);

  render::Texture2D image(3, 3, render::TextureFormat::RGB24);
  EXPECT_THROW(image.readPixels({0, 0, 2, 2}, 0, 0), engine::EngineError) << "no active target";
  render::RenderTexture::setActive(&target);
  // Takes two pixels from row 0 of the target and puts them at column 1 of row 2. In the 3 by 3
  // image they land at 2 * 3 + 1 = 7 and at 8, the last two entries.
  image.readPixels({0, 0, 2, 1}, 1, 2);
  std::vector<Color32> pixels;
  image.getPixels32(pixels);
  const Color32 none{0, 0, 0, 255}, read{10, 20, 30, 255};
  EXPECT_EQ(pixels, (std::vector<Color32>{none, none, none, none, none, none, none, read, read}));
  // Columns 1 and 2 are asked for, and the target has 0 and 1. The next line aims at columns 2 and
  // 3 of an image that ends at 2.
  EXPECT_THROW(image.readPixels({1, 0, 2, 2}, 0, 0), engine::EngineError) << "outside the target";
  EXPECT_THROW(image.readPixels({0, 0, 2, 2}, 2, 0), engine::EngineError) << "outside the image";
}

TEST_F(RenderTargetTest, DestroyingTheActiveTargetLeavesNoneActive) {
  auto target = std::make_unique<render::RenderTexture>(1, 1);
  render::RenderTexture::setActive(target.get());
  EXPECT_EQ(render::RenderTexture::active(), target.get());
  target.reset();
  EXPECT_EQ(render::RenderTexture::active(), nullptr);
}

TEST(Shader, LookupsByNameAndPropertyIdentifiers) {
  EXPECT_EQ(render::Shader::find("No/Such/Shader"), nullptr);
  EXPECT_THROW(render::Material(render::Shader::find("No/Such/Shader")), engine::EngineError);
  const render::Shader& added = render::Shader::add("Test/Empty", {});
  EXPECT_EQ(render::Shader::find("Test/Empty"), &added);

  const int a = render::Shader::propertyToID("_A");
  EXPECT_EQ(render::Shader::propertyToID("_A"), a);
  EXPECT_NE(render::Shader::propertyToID("_B"), a);

  render::Material material(&added);
  // An identifier that has not been set reads as the identity matrix and a default vector.
  // Matrices and vectors are kept apart, so one identifier holds both below, and setting a vector
  // again replaces it.
  EXPECT_EQ(material.getMatrix(a), render::Matrix4x4::identity());
  EXPECT_EQ(material.getVector(a), render::Vec4{});
  const auto moved = render::Matrix4x4::translate({1, 2, 3});
  material.setMatrix(a, moved);
  material.setVector(a, {1, 2, 3, 4});
  material.setVector(a, {5, 6, 7, 8});
  EXPECT_EQ(material.getMatrix(a), moved);
  EXPECT_EQ(material.getVector(a), (render::Vec4{5, 6, 7, 8}));
}

TEST(BilinearSampler, BlendsNeighboursAndClampsToTheEdge) {
  render::Texture2D t(2, 1);
  const std::vector<std::uint8_t> bytes{0, 100, 200, 255, 100, 100, 0, 255};
  std::copy(bytes.begin(), bytes.end(), t.rawTextureData().begin());
  t.apply();
  const render::BilinearSampler s(t);
  // The two texel centres lie at 0.25 and 0.75 across, so 0.5 is an even blend: red (0 + 100) / 2
  // = 50 and blue (200 + 0) / 2 = 100. At 0.75 the right texel comes back unblended.
  EXPECT_EQ(s.sample(0.5f, 0.5f), (Color32{50, 100, 100, 255}));
  EXPECT_EQ(s.sample(-3.0f, 7.0f), (Color32{0, 100, 200, 255}));
  EXPECT_EQ(s.sample(0.75f, 0.5f), (Color32{100, 100, 0, 255}));
}

// Both blends, channel by channel, at the weights' extremes: the sums in 1/256 steps, rounded.
TEST(BilinearSampler, BlendsRowsAndColumnsChannelByChannelInFixedPoint) {
  render::Texture2D t(2, 2);
  const std::vector<std::uint8_t> bytes{0, 255, 17, 255, 255, 0, 200, 1, 128, 3, 255, 0, 9, 254, 0, 77};
  std::copy(bytes.begin(), bytes.end(), t.rawTextureData().begin());
  t.apply();
  const render::BilinearSampler s(t);
  // Adding 128 before the shift rounds to the nearest step. From 0 to 255 the weight 128 gives
  // (32640 + 128) >> 8 = 128, and the weight 255 gives 254, since a full 256 is not reached.
  const auto blend = [](int a, int b, int w) { return (a * (256 - w) + b * w + 128) >> 8; };
  for (const int wx : {0, 1, 127, 128, 255})
    for (const int wy : {0, 1, 128, 255}) {
      const Color32 c = s.sample({0, 1, static_cast<std::uint64_t>(wx)}, {0, 1, static_cast<std::uint64_t>(wy)});
      const std::uint8_t got[4] = {c.r, c.g, c.b, c.a};
      for (int ch = 0; ch < 4; ++ch) {
        // Neighbours along a row are blended first and rounded to whole bytes, then the two rows.
        // Because rounding happens twice, a sampler that worked the other way round could differ
        // by a step.
        const int bottom = blend(bytes[ch], bytes[4 + ch], wx), top = blend(bytes[8 + ch], bytes[12 + ch], wx);
        EXPECT_EQ(got[ch], blend(bottom, top, wy)) << "wx " << wx << " wy " << wy << " channel " << ch;
      }
    }
}

}  // namespace
