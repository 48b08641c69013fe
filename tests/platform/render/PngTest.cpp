#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/Error.h"
#include "platform/render/Png.h"

namespace {

namespace fs = std::filesystem;

class PngTest : public ::testing::Test {
 protected:
  fs::path dir = fs::path(::testing::TempDir()) / ("wr_png_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // Written with libpng directly, rows top first as in any PNG file.
  void writeTopDown(const fs::path& file, int w, int h, png_uint_32 format, const std::vector<std::uint8_t>& rows) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(w);
    png.height = static_cast<png_uint_32>(h);
    png.format = format;
    ASSERT_TRUE(png_image_write_to_file(&png, file.c_str(), 0, rows.data(), 0, nullptr)) << png.message;
  }
};

TEST_F(PngTest, LoadedPictureIsBottomRowFirstAndUploaded) {
  // 2 x 2, top row red then green, bottom row blue then white.
  writeTopDown(dir / "rgb.png", 2, 2, PNG_FORMAT_RGB, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  auto image = render::loadPng(dir / "rgb.png");
  ASSERT_EQ(image->width(), 2);
  ASSERT_EQ(image->height(), 2);
  EXPECT_EQ(image->format(), render::TextureFormat::RGB24);
  const std::vector<std::uint8_t> bottomFirst{0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(image->rawTextureData().begin(), image->rawTextureData().end()), bottomFirst);
  const std::vector<render::Color32> gpu{{0, 0, 255, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}};
  EXPECT_EQ(std::vector<render::Color32>(image->gpuPixels().begin(), image->gpuPixels().end()), gpu);
}

TEST_F(PngTest, AlphaIsKeptAndSavedImagesReadBackUnchanged) {
  writeTopDown(dir / "rgba.png", 1, 2, PNG_FORMAT_RGBA, {10, 20, 30, 40, 50, 60, 70, 80});
  auto image = render::loadPng(dir / "rgba.png");
  EXPECT_EQ(image->format(), render::TextureFormat::RGBA32);
  EXPECT_EQ(image->gpuPixels()[0], (render::Color32{50, 60, 70, 80}));

  render::Texture2D rgb(3, 2, render::TextureFormat::RGB24);
  for (std::size_t i = 0; i < rgb.rawTextureData().size(); ++i)
    rgb.rawTextureData()[i] = static_cast<std::uint8_t>(i * 13);
  for (const render::Texture2D* original : std::vector<const render::Texture2D*>{image.get(), &rgb}) {
    render::savePng(*original, dir / "again.png");
    auto again = render::loadPng(dir / "again.png");
    EXPECT_EQ(again->format(), original->format());
    EXPECT_EQ(std::vector<std::uint8_t>(again->rawTextureData().begin(), again->rawTextureData().end()),
              std::vector<std::uint8_t>(original->rawTextureData().begin(), original->rawTextureData().end()));
  }
}

TEST_F(PngTest, UnreadableFilesFailNamingTheFile) {
  std::ofstream(dir / "garbage.png") << "not a picture";
  std::ofstream truncated(dir / "truncated.png", std::ios::binary);
  writeTopDown(dir / "whole.png", 8, 8, PNG_FORMAT_RGB, std::vector<std::uint8_t>(8 * 8 * 3, 7));
  std::ifstream whole(dir / "whole.png", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  truncated.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  truncated.close();
  for (const char* name : {"missing.png", "garbage.png", "truncated.png"}) {
    try {
      render::loadPng(dir / name);
      ADD_FAILURE() << name << " was read";
    } catch (const engine::EngineError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
}

}  // namespace
