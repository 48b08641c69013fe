// The replay's files: the MP4 writer read back through FFmpeg's decoder, and the contact sheet.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "VideoFrames.h"
#include "app/replay/BackgroundMp4Writer.h"
#include "app/replay/ContactSheet.h"
#include "app/replay/Mp4Writer.h"
#include "support/TempDir.h"

namespace {

// A picture whose rows are bottom row first: the bottom half dark, the top half bright, plus a
// frame-dependent column so that each frame differs.
std::unique_ptr<render::Texture2D> picture(int w, int h, int frame) {
  auto p = std::make_unique<render::Texture2D>(w, h);
  auto px = p->rawTextureData();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
      const std::uint8_t v = y < h / 2 ? 20 : 230;
      px[i] = px[i + 1] = px[i + 2] = x == frame * 4 ? 128 : v;
      px[i + 3] = 255;
    }
  return p;
}

TEST(Mp4Writer, WritesH264FramesUprightAtItsRate) {
  const testsupport::TempDir dir;
  {
    replay::Mp4Writer video(dir / "a.mp4", {.width = 64, .height = 48, .framesPerSecond = 10});
    for (int f = 0; f < 12; ++f) video.write(*picture(64, 48, f));
    video.finish();
    EXPECT_EQ(video.framesWritten(), 12);
  }
  const videotest::DecodedVideo v = videotest::decodeVideo(dir / "a.mp4");
  EXPECT_EQ(v.codec, "h264");
  EXPECT_EQ(v.width, 64);
  EXPECT_EQ(v.height, 48);
  EXPECT_DOUBLE_EQ(v.framesPerSecond, 10);
  ASSERT_EQ(v.frameHashes.size(), 12u);
  EXPECT_NE(v.frameHashes[0], v.frameHashes[1]);
  // The video is top row first: the picture's bright top half comes first.
  ASSERT_EQ(v.firstFrameLuma.size(), 64u * 48u);
  EXPECT_GT(v.firstFrameLuma[5 * 64 + 40], 180);
  EXPECT_LT(v.firstFrameLuma[42 * 64 + 40], 60);
}

TEST(Mp4Writer, EqualFramesGiveEqualFiles) {
  const testsupport::TempDir dir;
  for (const char* name : {"a.mp4", "b.mp4"}) {
    replay::Mp4Writer video(dir / name, {.width = 32, .height = 32});
    for (int f = 0; f < 5; ++f) video.write(*picture(32, 32, f));
  }
  EXPECT_EQ(videotest::decodeVideo(dir / "a.mp4").frameHashes, videotest::decodeVideo(dir / "b.mp4").frameHashes);
  EXPECT_EQ(std::filesystem::file_size(dir / "a.mp4"), std::filesystem::file_size(dir / "b.mp4"));
}

TEST(Mp4Writer, RefusesOddSizesFramesThatDoNotFitAndUnwritableFiles) {
  const testsupport::TempDir dir;
  EXPECT_THROW(replay::Mp4Writer(dir / "odd.mp4", {.width = 33, .height = 32}), replay::VideoError);
  EXPECT_THROW(replay::Mp4Writer(dir / "none" / "x.mp4", {.width = 32, .height = 32}), replay::VideoError);
  replay::Mp4Writer video(dir / "a.mp4", {.width = 32, .height = 32});
  EXPECT_THROW(video.write(*picture(64, 32, 0)), replay::VideoError);
  EXPECT_THROW(video.write(render::Texture2D(32, 32, render::TextureFormat::RGB24)), replay::VideoError);
}

// Encoded on its own thread, the video is byte for byte the one written in line; a picture that
// does not fit is reported by a later call.
TEST(BackgroundMp4Writer, WritesTheSameFileAsInLineAndReportsAFrameThatDoesNotFit) {
  const testsupport::TempDir dir;
  {
    replay::Mp4Writer inLine(dir / "a.mp4", {.width = 32, .height = 32});
    replay::BackgroundMp4Writer behind(dir / "b.mp4", {.width = 32, .height = 32});
    for (int f = 0; f < 7; ++f) {
      const auto p = picture(32, 32, f);
      inLine.write(*p);
      behind.write(*p);
    }
    EXPECT_EQ(behind.framesWritten(), 7);
    inLine.finish();
    behind.finish();
  }
  std::ifstream a(dir / "a.mp4", std::ios::binary), b(dir / "b.mp4", std::ios::binary);
  const std::string bytesA{std::istreambuf_iterator<char>(a), {}}, bytesB{std::istreambuf_iterator<char>(b), {}};
  EXPECT_FALSE(bytesA.empty());
  EXPECT_EQ(bytesA, bytesB);

  replay::BackgroundMp4Writer video(dir / "c.mp4", {.width = 32, .height = 32});
  video.write(*picture(64, 32, 0));
  EXPECT_THROW(
      {
        for (int f = 0; f < 4; ++f) video.write(*picture(32, 32, f));
        video.finish();
      },
      replay::VideoError);
}

TEST(ContactSheet, LaysTheMomentsOutInRowsFromTheTop) {
  replay::ContactSheet sheet(2);
  EXPECT_EQ(sheet.compose(), nullptr);
  for (int f = 0; f < 5; ++f) sheet.add(*picture(40, 60, 0));  // shrunk to 20 x 30
  const auto composed = sheet.compose();
  ASSERT_NE(composed, nullptr);
  const int gap = replay::ContactSheet::kGap, columns = replay::ContactSheet::kColumns;
  EXPECT_EQ(composed->width(), columns * 20 + (columns + 1) * gap);
  EXPECT_EQ(composed->height(), 2 * 30 + 3 * gap);
  // The second row holds one picture at the left; its right is ground. Rows are bottom first.
  const auto at = [&](int x, int yFromTop) {
    const int y = composed->height() - 1 - yFromTop;
    return composed->rawTextureData()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(composed->width()) +
                                       static_cast<std::size_t>(x)) *
                                      3];
  };
  EXPECT_EQ(at(gap + 10, 2 * gap + 30 + 2), 230);          // its bright top
  EXPECT_EQ(at(gap + 10, 2 * gap + 30 + 28), 20);          // its dark bottom
  EXPECT_EQ(at(2 * gap + 20 + 10, 2 * gap + 30 + 2), 24);  // no second picture in that row
  const testsupport::TempDir dir;
  sheet.save(dir / "sheet.png");
  EXPECT_GT(std::filesystem::file_size(dir / "sheet.png"), 0u);
}

}  // namespace
