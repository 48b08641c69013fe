// The trainer's picture of a frame is the game's: the same conversion, boxes that land on the
// car, and data set folders read as the simulated room writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/render/Png.h"
#include "support/TempDir.h"
#include "tracking/TextureToTensor.h"
#include "training/DetectorData.h"
#include "training/SyntheticSet.h"

namespace {

using engine::ScreenOrientation;
using wreckroom::training::Box;
using wreckroom::training::View;
namespace training = wreckroom::training;

constexpr ScreenOrientation kOrientations[] = {ScreenOrientation::Portrait, ScreenOrientation::PortraitUpsideDown,
                                               ScreenOrientation::LandscapeLeft, ScreenOrientation::LandscapeRight};

// A camera picture (stored bottom row first): smooth colour ramps with noise on top, so that
// both a wrong turn and a wrong sampling position show.
std::unique_ptr<render::Texture2D> cameraPicture(int width, int height) {
  auto image = std::make_unique<render::Texture2D>(width, height, render::TextureFormat::RGBA32);
  std::mt19937 noise(5);
  std::span<std::uint8_t> p = image->rawTextureData();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = p.data() + (static_cast<std::size_t>(y) * width + x) * 4;
      px[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
      px[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
      px[2] = static_cast<std::uint8_t>(noise() % 256);
      px[3] = 255;
    }
  image->apply();
  return image;
}

TEST(DetectorData, ModelInputIsWhatTheGamesConversionGivesInEveryOrientation) {
  const auto picture = cameraPicture(64, 48);
  constexpr int kSize = 24;
  for (const ScreenOrientation o : kOrientations) {
    SCOPED_TRACE(training::orientationName(o));
    const training::ConversionTurn turn = training::conversionTurn(o);
    wreckroom::ResizeOptions options;
    options.width = kSize;
    options.height = kSize;
    options.rotationDegree = turn.rotationDegree;
    options.flipX = turn.flipX;
    options.flipY = turn.flipY;
    wreckroom::TextureToTensor conversion;
    wreckroom::ImageTensor<std::int8_t> game(kSize, kSize, 3);
    conversion.ToTensor(conversion.Resize(*picture, options), game);

    const std::vector<std::uint8_t> ours = training::modelInput(*picture, View::forOrientation(o), kSize);
    ASSERT_EQ(ours.size(), game.data.size());
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
      worst = std::max(worst, std::abs(int(ours[i]) - int(static_cast<std::uint8_t>(game.data[i]))));
    EXPECT_LE(worst, 1);
  }
}

// A bright box on a dark picture: after the view, the bright pixels are those inside the box the
// view maps it to, however the picture is turned, cropped or mirrored.
TEST(DetectorData, BoxesFollowTheirPixelsThroughEveryView) {
  constexpr int kW = 80, kH = 60, kSize = 40;
  const Box box{20, 10, 44, 22};  // camera pixels
  auto image = std::make_unique<render::Texture2D>(kW, kH, render::TextureFormat::RGBA32);
  std::span<std::uint8_t> p = image->rawTextureData();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int topDown = kH - 1 - y;  // the picture is stored bottom row first
      const bool inside = x >= box.left && x < box.right && topDown >= box.top && topDown < box.bottom;
      std::uint8_t* px = p.data() + (static_cast<std::size_t>(y) * kW + x) * 4;
      px[0] = px[1] = px[2] = inside ? 250 : 5;
      px[3] = 255;
    }
  image->apply();

  for (const ScreenOrientation o : kOrientations) {
    for (const bool mirror : {false, true}) {
      for (const Box& window : {Box{0, 0, 1, 1}, Box{0.1f, 0.05f, 0.8f, 0.7f}}) {
        SCOPED_TRACE(training::orientationName(o) + (mirror ? " mirrored" : "") + " window " +
                     std::to_string(window.left));
        View view = View::forOrientation(o).cropped(window);
        if (mirror) view = view.mirrored();
        const Box shown = view.toModel(training::normalised(box, kW, kH));
        const std::vector<std::uint8_t> input = training::modelInput(*image, view, kSize);
        int wrong = 0, bright = 0;
        for (int row = 0; row < kSize; ++row)
          for (int col = 0; col < kSize; ++col) {
            const float x = (col + 0.5f) / kSize, y = (row + 0.5f) / kSize;
            // Pixels within half a camera pixel of the edge are blends; the rest must be clear.
            const float margin = 1.0f / kH;
            const bool in = x > shown.left + margin && x < shown.right - margin && y > shown.top + margin &&
                            y < shown.bottom - margin;
            const bool out = x < shown.left - margin || x > shown.right + margin || y < shown.top - margin ||
                             y > shown.bottom + margin;
            const std::uint8_t v = input[(static_cast<std::size_t>(row) * kSize + col) * 3];
            if ((in && v < 200) || (out && v > 50)) ++wrong;
            bright += in;
          }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(bright, 20);
        const Box back = view.toCamera(shown);
        EXPECT_NEAR(back.left * kW, box.left, 1e-3);
        EXPECT_NEAR(back.bottom * kH, box.bottom, 1e-3);
      }
    }
  }
}

TEST(DetectorData, ReadsTruthLinesAndNamesTheLineItCannotRead) {
  testsupport::TempDir dir;
  dir.write(
      "set/truth.jsonl",
      R"({"frame":0,"file":"a.png","depth_file":"a_depth.png","car_box":[10,20,30,60],"car_visible":0.75,"car_position":[1,0,2],"phone_pose":{}})"
      "\n\n"
      R"({"frame":1,"file":"b.png","depth_file":"b_depth.png","car_box":null,"car_visible":0,"car_position":[1,0,2],"phone_pose":{},"orientation":"landscape_left"})"
      "\n");
  const std::vector<training::TruthFrame> frames = training::readDataSet(dir / "set");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].picture, dir / "set" / "a.png");
  ASSERT_TRUE(frames[0].carBox);
  EXPECT_EQ(frames[0].carBox->top, 20);
  EXPECT_EQ(frames[0].carBox->bottom, 60);
  EXPECT_FLOAT_EQ(frames[0].carVisible, 0.75f);
  EXPECT_FALSE(frames[0].orientation);
  EXPECT_FALSE(frames[1].carBox);
  EXPECT_EQ(frames[1].orientation, ScreenOrientation::LandscapeLeft);

  struct Bad {
    const char* line;
    const char* says;
  };
  for (const Bad& bad : {
           Bad{R"({"file":"a.png","car_box":[10,20,30]})", "car_box"},
           Bad{R"({"file":"a.png","car_box":[30,20,10,60],"car_visible":1})", "no area"},
           Bad{R"({"car_box":null})", "file"},
           Bad{R"({"file":"a.png","car_box":null,"orientation":"sideways"})", "sideways"},
           Bad{"not json", "not a frame"},
       }) {
    SCOPED_TRACE(bad.line);
    dir.write("bad/truth.jsonl", std::string(R"({"file":"ok.png","car_box":null})") + "\n" + bad.line + "\n");
    try {
      training::readDataSet(dir / "bad");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("truth.jsonl:2:"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(bad.says), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(training::readDataSet(dir / "missing"), std::runtime_error);
}

// Without augmentation a sample is the game's view of the frame; a car mostly hidden or mostly cut
// off becomes a region to ignore instead of a car, and a car wholly hidden is no car.
TEST(DetectorData, SamplesKeepLearnableCarsAndIgnoreTheRest) {
  const auto picture = cameraPicture(64, 48);
  const training::Augmentation plain{.enabled = false};
  std::mt19937 random(1);
  training::TruthFrame frame;
  frame.carBox = Box{16, 12, 32, 24};
  frame.carVisible = 0.9f;
  const training::Sample seen = training::makeSample(frame, *picture, 32, plain, random);
  ASSERT_TRUE(seen.car);
  EXPECT_FALSE(seen.ignore);
  const Box expected =
      View::forOrientation(ScreenOrientation::Portrait).toModel(training::normalised(*frame.carBox, 64, 48));
  EXPECT_FLOAT_EQ(seen.car->left, expected.left);
  EXPECT_FLOAT_EQ(seen.car->bottom, expected.bottom);
  EXPECT_EQ(seen.pixels, training::modelInput(*picture, View::forOrientation(ScreenOrientation::Portrait), 32));

  frame.carVisible = 0.2f;
  const training::Sample hidden = training::makeSample(frame, *picture, 32, plain, random);
  EXPECT_FALSE(hidden.car);
  EXPECT_TRUE(hidden.ignore);

  // Wholly hidden behind something: the picture has no car to learn.
  frame.carVisible = 0;
  const training::Sample behind = training::makeSample(frame, *picture, 32, plain, random);
  EXPECT_FALSE(behind.car);
  EXPECT_FALSE(behind.ignore);

  // Augmented samples: cars are whole enough or ignored, and every box lies in the input.
  frame.carVisible = 1;
  frame.carBox = Box{0, 0, 20, 20};
  int cars = 0, ignored = 0;
  for (int i = 0; i < 100; ++i) {
    const training::Sample s = training::makeSample(frame, *picture, 32, {}, random);
    for (const auto& b : {s.car, s.ignore}) {
      if (!b) continue;
      EXPECT_GE(b->left, 0);
      EXPECT_LE(b->right, 1);
      EXPECT_GE(b->top, 0);
      EXPECT_LE(b->bottom, 1);
    }
    cars += s.car.has_value();
    ignored += s.ignore.has_value();
  }
  EXPECT_GT(cars, 0);
  EXPECT_GT(ignored, 0);
}

// The synthetic stand-in's truth describes its pictures: blue inside the car's box, and the box
// inside the picture.
TEST(SyntheticSet, TruthBoxesHoldTheBlueCar) {
  testsupport::TempDir dir;
  training::writeSyntheticSet(dir / "set", {.frames = 16, .seed = 6, .width = 160, .height = 120});
  const std::vector<training::TruthFrame> frames = training::readDataSet(dir / "set");
  ASSERT_EQ(frames.size(), 16u);
  int cars = 0;
  for (const training::TruthFrame& f : frames) {
    const auto picture = render::loadPng(f.picture);
    ASSERT_EQ(picture->width(), 160);
    if (!f.carBox || f.carVisible < 0.99f || f.carBox->width() < 10) continue;
    ++cars;
    const Box& b = *f.carBox;
    EXPECT_GE(b.left, 0);
    EXPECT_LE(b.right, 160);
    // Blue outweighs red on the body, between the window on the left and the wheels on the right.
    long blue = 0, red = 0;
    const auto pixels = picture->gpuPixels();
    for (int y = int(b.top + b.height() / 3); y < int(b.bottom - b.height() / 3); ++y)
      for (int x = int(b.left + 0.5f * b.width()); x < int(b.left + 0.7f * b.width()); ++x) {
        const render::Color32 c = pixels[static_cast<std::size_t>((119 - y) * 160 + x)];
        blue += c.b;
        red += c.r;
      }
    EXPECT_GT(blue, 2 * red) << f.picture;
  }
  EXPECT_GE(cars, 3);
}

}  // namespace
