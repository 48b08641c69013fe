// The AR camera's pictures drawn by the room renderer, and the game view that shows them with
// the game's scene over them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../render/GlTestSupport.h"
#include "ArTestSupport.h"
#include "platform/render/Render.h"
#include "platform/sim/RoomRenderer.h"
#include "platform/ui/GameView.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using sim::Pose;

// The bare room with a plain green block on the floor ahead of the phone.
sim::RoomDescription roomWithBlock() {
  sim::RoomDescription r = simtest::bareRoom();
  sim::FurnitureDescription block = simtest::plainBox({0.35f, 0.35f}, {0.3f, 0.3f, 0.3f}, "block");
  block.material.color = {0.1f, 0.7f, 0.2f, 1};
  r.furniture.push_back(block);
  return r;
}

class ArPictures : public artest::ArTest {
 protected:
  ArPictures() : ArTest(roomWithBlock()) { room->setFrameSource(&pictures); }
  ~ArPictures() override { room->setFrameSource(nullptr); }

  std::vector<std::uint8_t> drawnNow() {
    std::vector<std::uint8_t> rgba(640 * 480 * 4);
    reference.drawCameraImage(*room, room->cameraPose(), room->cameraIntrinsics(), rgba);
    return rgba;
  }

  sim::RoomRenderer pictures{rendertest::renderer()};
  sim::RoomRenderer reference{rendertest::renderer()};
};

TEST_F(ArPictures, TheAcquiredImageAndDepthAreWhatTheRendererDrawsOfThatMoment) {
  int frames = 0;
  auto sub = cameraManager->frameReceived.add([&](const ar::ArCameraFrameEventArgs&) {
    ++frames;
    ar::ArCpuImage image, depth;
    ASSERT_TRUE(cameraManager->tryAcquireLatestCpuImage(image));
    const auto params = image.wholeImage(ar::ArTransformation::None);
    std::vector<std::uint8_t> acquired(ar::ArCpuImage::outputSize(params));
    image.convert(params, acquired);
    image.release();
    EXPECT_EQ(acquired, drawnNow());

    ASSERT_TRUE(occlusion->tryAcquireEnvironmentDepthCpuImage(depth));
    const auto depthParams = depth.wholeImage(ar::ArTransformation::None);
    std::vector<std::uint8_t> bytes(ar::ArCpuImage::outputSize(depthParams));
    depth.convert(depthParams, bytes);
    depth.release();
    std::vector<float> expected(160 * 90), got(160 * 90);
    std::memcpy(got.data(), bytes.data(), bytes.size());
    ASSERT_TRUE(
        reference.drawDepthImage(*room, room->cameraPose(), room->cameraIntrinsics().resized(160, 90), expected));
    EXPECT_EQ(got, expected) << "drawn, not cast";
  });
  run(0.2f);
  EXPECT_GT(frames, 4);
  EXPECT_EQ(pictures.picturesDrawn(), static_cast<std::uint64_t>(frames)) << "one picture a frame";
}

TEST_F(ArPictures, TheArCameraHasTheDisplaysLensAndShowsEachFrame) {
  auto& lens = cameraObject->addComponent<render::Camera>();
  auto& background = cameraObject->addComponent<render::CameraBackground>();
  run(0.1f);
  const render::DisplayMapping shown(640, 480, 1080, 2340, engine::ScreenOrientation::Portrait);
  EXPECT_EQ(lens.intrinsics, shown.displayIntrinsics(sim::renderIntrinsics(room->cameraIntrinsics())));
  ASSERT_TRUE(background.picture());
  // Each frame's picture, bottom row first as textures keep it.
  const std::vector<std::uint8_t> now = drawnNow();
  const auto shownBytes = background.picture()->rawTextureData();
  for (int row : {0, 100, 479})
    EXPECT_EQ(std::memcmp(&shownBytes[static_cast<std::size_t>(row) * 640 * 4],
                          &now[static_cast<std::size_t>(479 - row) * 640 * 4], 640 * 4),
              0)
        << row;
  const std::uint64_t revision = background.picture()->revision();
  const std::uint64_t drawn = pictures.picturesDrawn();
  run(0.2f);
  EXPECT_EQ(background.picture()->revision(), revision + (pictures.picturesDrawn() - drawn));
  EXPECT_GE(pictures.picturesDrawn() - drawn, 5u);

  background.setEnabled(false);
  const std::uint64_t before = pictures.picturesDrawn();
  run(0.2f);
  EXPECT_EQ(pictures.picturesDrawn(), before) << "nothing asks for pictures, none are drawn";
}

TEST_F(ArPictures, TheGameViewShowsTheCameraPictureBehindTheSceneFromTheSameCamera) {
  constexpr int kW = 216, kH = 468;  // a fifth of the phone's screen
  rt.screen().width = kW;
  rt.screen().height = kH;
  cameraObject->addComponent<render::Camera>();
  cameraObject->addComponent<render::CameraBackground>();
  // A magenta cube of the game's, 3 cm, standing where the floor point `spot` is in the world.
  const Vec3 spot{-0.25f, 0, 0.1f}, cubeCentre = spot + Vec3{0, 0.015f, 0};
  auto& cube = rt.createObject("cube").addComponent<render::MeshRenderer>();
  cube.mesh = render::MeshDescription::single(render::MeshShape::box({3, 3, 3}));
  cube.material = rendertest::unlit({1, 0, 1, 1});
  cube.transform().setPosition(worldOf(cubeCentre));
  run(0.2f);

  ui::GameView view(rendertest::renderer());
  const auto composite = view.composite(rt);
  const rendertest::Picture shot{kW, kH, {composite->gpuPixels().begin(), composite->gpuPixels().end()}};
  const render::DisplayMapping shown(640, 480, kW, kH, engine::ScreenOrientation::Portrait);
  const Pose phone = room->cameraPose();
  // Where the sensor sees a room point, on the screen (camera pixels count from the top, the
  // mapping's from the bottom).
  const auto onScreen = [&](Vec3 roomPoint) {
    const auto pixel = room->cameraIntrinsics().project(phone.inverseApply(roomPoint));
    return shown.cameraToScreen({pixel->x, 480 - pixel->y});
  };

  const auto magenta =
      rendertest::centroid(shot, [](render::Color32 c) { return rendertest::near(c, 255, 0, 255, 8); });
  ASSERT_TRUE(magenta);
  const Vec2 expected = onScreen(cubeCentre);
  EXPECT_NEAR(magenta->x, expected.x, 1.0f);
  EXPECT_NEAR(magenta->y, expected.y, 1.0f);

  // Behind it, the camera's picture: the block where the room has it, the picture's own colour.
  const std::vector<std::uint8_t> picture = drawnNow();
  const Vec2 block = onScreen({0.35f, 0.3f, 0.35f});  // the middle of the block's top
  const Vec2 under = shown.screenToCamera(block);
  const std::uint8_t* inPicture =
      &picture[(static_cast<std::size_t>(480 - under.y) * 640 + static_cast<std::size_t>(under.x)) * 4];
  const render::Color32 onView = shot.at(static_cast<int>(block.x), static_cast<int>(block.y));
  EXPECT_GT(onView.g, onView.r + 60) << "green";
  EXPECT_TRUE(rendertest::near(onView, inPicture[0], inPicture[1], inPicture[2], 3));
}

// Drawn straight from the phone's camera at the view's own size, the room lies behind the scene
// where the view would show it in the camera's picture, at any size of the view.
TEST_F(ArPictures, TheRoomDrawnBehindTheViewLiesWhereThePictureShowsIt) {
  constexpr int kW = 216, kH = 468;
  rt.screen().width = kW;
  rt.screen().height = kH;
  cameraObject->addComponent<render::Camera>();
  cameraObject->addComponent<render::CameraBackground>();
  run(0.2f);
  const render::DisplayMapping shown(640, 480, kW, kH, engine::ScreenOrientation::Portrait);
  const auto greenAt = [](const render::Texture2D& view) {
    const rendertest::Picture shot{view.width(), view.height(), {view.gpuPixels().begin(), view.gpuPixels().end()}};
    return rendertest::centroid(shot, [](render::Color32 c) { return c.g > c.r + 60 && c.g > c.b + 60; });
  };

  ui::GameView view(rendertest::renderer());
  const auto inPicture = greenAt(*view.composite(rt));
  int backdrops = 0;
  view.setBackdrop([&](render::FrameTarget& target) {
    ++backdrops;
    reference.drawView(*room, sim::screenView(room->cameraPose(), room->cameraIntrinsics(), shown), target);
  });
  const auto drawnBehind = greenAt(*view.composite(rt));
  render::Texture2D half(kW / 2, kH / 2);
  view.composite(rt, half);
  const auto halfSize = greenAt(half);

  EXPECT_EQ(backdrops, 2);
  ASSERT_TRUE(inPicture && drawnBehind && halfSize);
  EXPECT_NEAR(drawnBehind->x, inPicture->x, 1.0f);
  EXPECT_NEAR(drawnBehind->y, inPicture->y, 1.0f);
  EXPECT_NEAR(halfSize->x * 2, inPicture->x, 2.0f);
  EXPECT_NEAR(halfSize->y * 2, inPicture->y, 2.0f);
}

}  // namespace
