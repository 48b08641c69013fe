/*
 * Checks reading and writing PNG files through a scratch folder made anew for each test. Inputs
 * are written with libpng directly, or byte by byte for broken files, so the loader is not tested
 * only against its own writer. Colour pictures turn from top row first in the file to bottom row
 * first in memory; 16-bit grey ones keep the top row first.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/Error.h"
#include "platform/render/Png.h"
#include "support/Grey16Png.h"

namespace {

namespace fs = std::filesystem;

class PngTest : public ::testing::Test {
 protected:
  // The process id keeps test programs running at the same time out of each other's folder, which
  // TearDown deletes whole.
  fs::path dir = fs::path(::testing::TempDir()) / ("wr_png_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // Written with libpng directly, rows top first as in any PNG file.
  void writeTopDown(const fs::path& file, int w, int h, png_uint_32 format, const std::vector<std::uint8_t>& rows) {
    // libpng's simplified interface wants the struct zeroed and the version set before use. The
    // row stride of 0 in the write call means tightly packed rows.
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
  // The same four pixels with the rows swapped and the order within a row kept: blue, white, then
  // red, green.
  const std::vector<std::uint8_t> bottomFirst{0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(image->rawTextureData().begin(), image->rawTextureData().end()), bottomFirst);
  const std::vector<render::Color32> gpu{{0, 0, 255, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}};
  EXPECT_EQ(std::vector<render::Color32>(image->gpuPixels().begin(), image->gpuPixels().end()), gpu);
}

TEST_F(PngTest, AlphaIsKeptAndSavedImagesReadBackUnchanged) {
  writeTopDown(dir / "rgba.png", 1, 2, PNG_FORMAT_RGBA, {10, 20, 30, 40, 50, 60, 70, 80});
  auto image = render::loadPng(dir / "rgba.png");
  EXPECT_EQ(image->format(), render::TextureFormat::RGBA32);
  // The second pixel in the file is the bottom row, so it comes first here.
  EXPECT_EQ(image->gpuPixels()[0], (render::Color32{50, 60, 70, 80}));

  // Rows of 3 x 3 = 9 bytes are no multiple of four, so padding slipped in by either direction
  // would show. The values run up to 17 * 13 = 221 without wrapping.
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

// A picture header that claims 32768 x 32768 pixels, with hardly any picture data.
const std::vector<std::uint8_t> kHugeHeader{
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x08, 0x02, 0x00, 0x00, 0x00, 0x4b, 0x1e, 0x34, 0x28, 0x00,
    0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x80, 0x01, 0x00, 0x00, 0x0a, 0x00,
    0x01, 0x7f, 0x80, 0x74, 0x5e, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST_F(PngTest, UnreadableFilesFailSayingWhatIsWrongWithWhichFile) {
  std::vector<std::uint8_t> noise(8 * 8 * 3);
  // A fixed seed, so the file and the places where it is cut are the same on each run.
  std::mt19937 random(3);
  for (std::uint8_t& v : noise) v = static_cast<std::uint8_t>(random());
  writeTopDown(dir / "whole.png", 8, 8, PNG_FORMAT_RGB, noise);  // noise keeps the picture data long
  std::ifstream in(dir / "whole.png", std::ios::binary);
  const std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto write = [&](const char* name, const std::vector<char>& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  write("empty.png", {});
  write("garbage.png", {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  // The signature takes 8 bytes and the header chunk 25, so 20 bytes end inside the header.
  write("header.png", {whole.begin(), whole.begin() + 20});
  write("half.png", {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)});
  // 32768 x 32768 is 1073741824 pixels, 32 times the limit in the expected message. The size error
  // must win over the missing picture data.
  write("huge.png", {kHugeHeader.begin(), kHugeHeader.end()});
  std::vector<char> damaged = whole;
  // A PNG ends with a 12-byte end chunk, preceded by the 4-byte checksum of the picture data, so
  // the 20th byte from the end still belongs to that data.
  damaged[damaged.size() - 20] ^= 0x55;  // inside the picture data
  write("damaged.png", damaged);
  fs::create_directories(dir / "folder.png");

  struct Case {
    const char* name;
    std::string message;
  };
  const std::vector<Case> cases{
      {"missing.png", " does not exist"},
      {"folder.png", " is a folder, not a PNG file"},
      {"empty.png", " is empty (0 bytes)"},
      {"garbage.png", " is not a PNG file: it does not begin with the PNG signature"},
      {"header.png", " is cut off: its 20 bytes end before the picture data begins"},
      {"half.png",
       " is cut off: its " + std::to_string(whole.size() / 2) + " bytes end before the picture's 8 x 8 pixels do"},
      {"huge.png", " is 32768 x 32768 pixels; pictures of up to 33554432 pixels are read"},
      {"damaged.png", " has damaged picture data: "},
  };
  for (const Case& c : cases) {
    try {
      render::loadPng(dir / c.name);
      ADD_FAILURE() << c.name << " was read";
    } catch (const engine::EngineError& e) {
      // The path is joined to the message before searching, so the error must name the right file
      // directly in front of the reason.
      EXPECT_NE(std::string(e.what()).find((dir / c.name).string() + c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(PngTest, Grey16PicturesKeepTheirValuesTopRowFirst) {
  // Includes both ends of the range, and values such as 1 and 1234 that would change if the two
  // bytes were swapped.
  const std::vector<std::uint16_t> values{0, 1, 1234, 40000, 65535, 7};  // 3 x 2, top row first
  render::saveGrey16Png(values, 3, 2, dir / "depth.png");
  const testsupport::Grey16 read = testsupport::readGrey16Png(dir / "depth.png");
  EXPECT_EQ(read.width, 3);
  EXPECT_EQ(read.height, 2);
  EXPECT_EQ(read.values, values);
  // Five values for six pixels must be refused before a file is made, as the next line checks.
  EXPECT_THROW(render::saveGrey16Png(std::span(values).first(5), 3, 2, dir / "short.png"), engine::EngineError);
  EXPECT_FALSE(fs::exists(dir / "short.png"));
  EXPECT_THROW(render::saveGrey16Png(values, 3, 2, dir / "no-such-folder" / "depth.png"), engine::EngineError);
}

}  // namespace
