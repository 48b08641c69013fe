// Camera frames, their pictures and environment depth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ArTestSupport.h"

namespace {

using artest::ArTest;
using engine::Vec3;
using sim::Pose;

// Paints every pixel of row r with (r mod 256, r / 256, calls, 255) and counts its calls.
class RowNumbers : public sim::FrameSource {
 public:
  int calls = 0;
  // Draws no depth: returns false and leaves the span untouched.
  bool drawDepthImage(const sim::Room&, const Pose&, const sim::CameraIntrinsics&, std::span<float>) override {
    return false;
  }
  void drawCameraImage(const sim::Room&, const Pose&, const sim::CameraIntrinsics& c,
                       std::span<std::uint8_t> rgba) override {
    ++calls;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // Rows are packed without padding, four bytes a pixel, with row 0 first. A row number can
        // exceed 255, so it takes two bytes: row 479 is stored as 223 and 1, since 479 = 1 * 256 +
        // 223.
        std::uint8_t* p = &rgba[static_cast<std::size_t>((y * c.width + x) * 4)];
        p[0] = static_cast<std::uint8_t>(y % 256);
        p[1] = static_cast<std::uint8_t>(y / 256);
        p[2] = static_cast<std::uint8_t>(calls);
        p[3] = 255;
      }
  }
};

TEST_F(ArTest, ThirtyCameraFramesASecondOfGameTime) {
  std::vector<double> stamps;
  auto sub =
      cameraManager->frameReceived.add([&](const ar::ArCameraFrameEventArgs& e) { stamps.push_back(e.timestamp); });
  run(1.0f);
  EXPECT_NEAR(static_cast<double>(stamps.size()), 30, 1);
  for (std::size_t i = 1; i < stamps.size(); ++i) EXPECT_NEAR(stamps[i] - stamps[i - 1], 1.0 / 30, 1e-3);
  cameraManager->setEnabled(false);
  const auto before = stamps.size();
  // At thirty frames a second, 0.2 s would add about six stamps if frames were still reported.
  run(0.2f);
  EXPECT_EQ(stamps.size(), before) << "no frames reported while the camera manager is off";
  // The handler writes to the local vector by reference, so it must be detached while that vector
  // still exists.
  sub.release();
}

TEST_F(ArTest, AFailingFrameHandlerIsLoggedAsAnErrorAndTheOthersStillRun) {
  int failed = 0, heard = 0;
  auto failing = cameraManager->frameReceived.add([&](const ar::ArCameraFrameEventArgs&) {
    ++failed;
    throw engine::EngineError("no picture today");
  });
  auto listening = cameraManager->frameReceived.add([&](const ar::ArCameraFrameEventArgs&) { ++heard; });
  run(0.2f);
  EXPECT_GT(failed, 0);
  // Both handlers count the same frames, so equal counts show that a throw in one never kept the
  // other from running.
  EXPECT_EQ(heard, failed);
  // Counts errors of any text, so this also fails if something else logs one during the run.
  EXPECT_EQ(rt.log().count(engine::LogKind::Error), static_cast<std::size_t>(failed));
  EXPECT_EQ(rt.log().count("ArCameraManager.frameReceived: no picture today"), static_cast<std::size_t>(failed));
}

TEST_F(ArTest, ThePictureIsDrawnOnlyWhenAcquiredAndOncePerFrame) {
  ar::ArCpuImage image;
  rt.step(artest::kFrame);
  EXPECT_FALSE(cameraManager->tryAcquireLatestCpuImage(image)) << "no picture without a frame source";

  RowNumbers source;
  // The room is given the address of a local, so it has to be cleared again before the test
  // returns.
  room->setFrameSource(&source);
  run(0.5f);
  EXPECT_EQ(source.calls, 0) << "nothing acquired, nothing drawn";

  // Kept outside the handler so that the last frame's converted bytes can be checked after the
  // run.
  std::vector<std::uint8_t> texture;
  int frames = 0;
  auto sub = cameraManager->frameReceived.add([&](const ar::ArCameraFrameEventArgs&) {
    ++frames;
    ar::ArCpuImage a, b;
    ASSERT_TRUE(cameraManager->tryAcquireLatestCpuImage(a));
    // The second acquire in the same frame, while the first image is still held, must not cause
    // another drawing.
    ASSERT_TRUE(cameraManager->tryAcquireLatestCpuImage(b));
    EXPECT_EQ(a.width(), 640);
    EXPECT_EQ(a.height(), 480);
    EXPECT_EQ(a.format(), ar::ArImageFormat::RGBA32);
    // As the game's camera feed asks: whole image, vertical mirror, into a bottom-row-first picture.
    const auto params = a.wholeImage(ar::ArTransformation::MirrorY);
    texture.resize(ar::ArCpuImage::outputSize(params));
    a.convert(params, texture);
    a.release();
    b.release();
  });
  run(0.2f);
  EXPECT_EQ(source.calls, frames) << "one drawing per frame, however often it is acquired";
  ASSERT_EQ(texture.size(), 640u * 480u * 4u);
  EXPECT_EQ(texture[0], 479 % 256) << "the picture's last stored row is the camera's top row";
  EXPECT_EQ(texture[1], 479 / 256);
  // The last stored row starts at byte 479 * 640 * 4 and holds the camera's row 0, so its red byte
  // is 0.
  EXPECT_EQ(texture[(479u * 640u) * 4u], 0);
  sub.release();
  room->setFrameSource(nullptr);
}

TEST_F(ArTest, EnvironmentDepthHoldsTheDistanceAlongTheViewInMetres) {
  run(0.5f);
  ar::ArCpuImage image;
  ASSERT_TRUE(occlusion->tryAcquireEnvironmentDepthCpuImage(image));
  EXPECT_EQ(image.width(), 160);
  EXPECT_EQ(image.height(), 90);
  EXPECT_EQ(image.format(), ar::ArImageFormat::DepthFloat32);
  EXPECT_EQ(ar::textureFormatFor(image.format()), ar::ArTextureFormat::RFloat);
  // As the game's depth copy asks: into a float picture stored bottom row first.
  const auto params = image.wholeImage(ar::ArTransformation::MirrorY);
  std::vector<std::uint8_t> bytes(ar::ArCpuImage::outputSize(params));
  image.convert(params, bytes);
  std::vector<float> depth(160 * 90);
  // The conversion writes raw bytes; copying them gives properly aligned floats. Both buffers hold
  // 160 * 90 * 4 = 57600 bytes.
  std::memcpy(depth.data(), bytes.data(), bytes.size());

  const Pose camera = room->cameraPose();
  // Scaled to the depth image's size, so that its own pixel coordinates can be unprojected
  // directly.
  const auto intrinsics = room->cameraIntrinsics().resized(160, 90);
  for (auto [column, rowFromBottom] : {std::pair{80, 45}, {40, 5}, {150, 80}, {50, 70}, {120, 20}}) {
    SCOPED_TRACE(std::to_string(column) + ", " + std::to_string(rowFromBottom));
    // The converted depth counts rows from the bottom, the intrinsics from the top: row 45 becomes
    // 44.
    const int rowFromTop = 89 - rowFromBottom;
    const Vec3 axis = intrinsics.unproject({column + 0.5f, rowFromTop + 0.5f});  // z = 1
    // Left unnormalised on purpose: with z = 1 in the camera's frame, the factor that scales it to
    // a surface is the depth along the view axis, not the longer distance along the ray.
    const Vec3 dir = camera.applyToDirection(axis);
    ASSERT_LT(dir.y, 0);
    // Solves camera.position.y + t * dir.y = 0 for t. From 1.2 m up with dir.y = -0.6, t is 2 m.
    // The check above rules out a level or rising ray, which would never meet the floor ahead.
    const float alongAxis = -camera.position.y / dir.y;  // the floor, 1.2 m below
    const Vec3 floorPoint = camera.position + dir * alongAxis;
    ASSERT_LT(std::max(std::fabs(floorPoint.x), std::fabs(floorPoint.z)), 1.9f) << "short of the walls";
    EXPECT_NEAR(depth[static_cast<std::size_t>(rowFromBottom * 160 + column)], alongAxis, 0.01f);
  }
  image.release();

  occlusion->setEnabled(false);
  EXPECT_FALSE(occlusion->tryAcquireEnvironmentDepthCpuImage(image)) << "no depth while switched off";
}

}  // namespace
