// The room's camera pictures and depth as the GL renderer draws them, against the room's truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../render/GlTestSupport.h"
#include "SimTestSupport.h"
#include "platform/engine/Error.h"
#include "platform/sim/RoomRenderer.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using sim::Pose;

// A plain light floor, so that the car and the marker stand out by colour alone, with a small
// flat red marker whose top's centre is at kMarker.
constexpr Vec3 kMarker{0.25f, 0.001f, 0.18f};

sim::RoomDescription markedRoom() {
  sim::RoomDescription r = simtest::bareRoom();
  r.floor.material.pattern = sim::Pattern::Plain;
  r.floor.material.color = {0.8f, 0.75f, 0.65f, 1};
  r.walls.material.color = {1, 1, 1, 1};
  r.car.heading = 20;
  sim::DistractorDescription marker;
  marker.name = "marker";
  marker.kind = sim::ShapeKind::Box;
  marker.position = {kMarker.x, kMarker.z};
  marker.size = {0.02f, 0.001f, 0.02f};
  marker.material.color = {1, 0, 0, 1};
  r.distractors.push_back(marker);
  return r;
}

class RoomPictures : public rendertest::GlTest {
 protected:
  // Top row first, as the camera delivers it.
  struct Picture {
    int width = 640, height = 480;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const { return &rgba[static_cast<std::size_t>(y * width + x) * 4]; }
  };

  Picture draw(const Pose& sensor) {
    Picture p;
    p.rgba.resize(static_cast<std::size_t>(p.width * p.height * 4));
    pictures.drawCameraImage(*room, sensor, room->cameraIntrinsics(), p.rgba);
    return p;
  }

  std::unique_ptr<sim::Room> room = simtest::steadyRoom(markedRoom());
  sim::RoomRenderer pictures{rendertest::renderer()};
};

// Blue paint, also on the sides in the shade, or a black tyre; the floor, its shadows and the
// walls are neither.
bool isCar(const std::uint8_t* c) {
  const bool blue = c[2] > c[0] + 25 && c[2] > c[1] + 15;
  const bool tyre = c[0] < 30 && c[1] < 30 && c[2] < 30;
  return blue || tyre;
}

// Views of the car at the centre of the floor: close, far, low, steep, held in landscape, and
// one that cuts it at the picture's left edge.
const Pose kViews[] = {
    sim::lookAt({0.25f, 0.3f, -0.25f}, {0, 0.02f, 0}),
    sim::lookAt({-0.3f, 1.4f, -1.5f}, {0, 0, 0}),
    sim::lookAt({0.5f, 0.06f, 0.3f}, {0, 0.02f, 0}),
    sim::lookAt({0.02f, 0.8f, -0.1f}, {0, 0, 0}),
    sim::lookAt({0.3f, 0.5f, -0.6f}, {0, 0, 0}, sim::Hold::LandscapeRight),
    sim::lookAt({0.2f, 0.4f, -0.4f}, {0.33f, 0, 0.105f}, sim::Hold::LandscapeRight),
};

TEST_F(RoomPictures, TheCarShowsInsideItsTruthBoxAndFillsIt) {
  for (std::size_t v = 0; v < std::size(kViews); ++v) {
    SCOPED_TRACE("view " + std::to_string(v));
    const Picture p = draw(kViews[v]);
    const sim::CarView truth = room->carView(kViews[v], room->cameraIntrinsics());
    ASSERT_TRUE(truth.box);
    int left = p.width, top = p.height, right = 0, bottom = 0, blue = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        if (!isCar(p.at(x, y))) continue;
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1),
        bottom = std::max(bottom, y + 1);
        blue += p.at(x, y)[2] > 100;
      }
    EXPECT_GT(blue, 20);
    // Pixels count as covered when their centres are: within a pixel of the outline's box.
    EXPECT_NEAR(left, truth.box->left, 1.5f);
    EXPECT_NEAR(top, truth.box->top, 1.5f);
    EXPECT_NEAR(right, truth.box->right, 1.5f);
    EXPECT_NEAR(bottom, truth.box->bottom, 1.5f);
  }
  EXPECT_EQ(room->carView(kViews[5], room->cameraIntrinsics()).box->left, 0) << "the last view cuts the car";
}

TEST_F(RoomPictures, AWorldPointLandsOnItsPixel) {
  for (const Pose& view : {sim::lookAt({-0.1f, 0.9f, -0.9f}, {0, 0, 0}), sim::lookAt({0.6f, 0.35f, -0.2f}, kMarker),
                           sim::lookAt({0.1f, 1.2f, 0.4f}, {0, 0, 0}, sim::Hold::LandscapeRight)}) {
    const Picture p = draw(view);
    // The marker's lit top: bright red (its edges, in the ambient light only, are dark).
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const std::uint8_t* c = p.at(x, y);
        if (c[0] > 150 && c[1] < 60 && c[2] < 60) sx += x + 0.5, sy += y + 0.5, ++n;
      }
    ASSERT_GT(n, 10);
    const auto expected = room->cameraIntrinsics().project(view.inverseApply(kMarker));
    ASSERT_TRUE(expected);
    EXPECT_NEAR(sx / n, expected->x, 0.5);
    EXPECT_NEAR(sy / n, expected->y, 0.5);
  }
}

TEST_F(RoomPictures, DepthIsTheDistanceAlongTheViewAxis) {
  const sim::CameraIntrinsics depthCamera = room->cameraIntrinsics().resized(160, 90);
  std::vector<float> drawn(160 * 90), cast(160 * 90);
  for (const Pose& view :
       {sim::lookAt({0.3f, 1.1f, -1.2f}, {0, 0, 0}), sim::lookAt({-0.6f, 0.2f, -0.5f}, {0, 0.02f, 0})}) {
    ASSERT_TRUE(pictures.drawDepthImage(*room, view, depthCamera, drawn));
    int floorPixels = 0;
    for (int y = 0; y < 90; y += 7)
      for (int x = 0; x < 160; x += 9) {
        const Vec3 axis = depthCamera.unproject({x + 0.5f, y + 0.5f});  // z = 1
        const Vec3 dir = view.applyToDirection(axis);
        const auto hit = room->raycast({view.position, dir.normalized()}, 10);
        if (!hit || hit->shape != 0) continue;  // the floor only: its depth is exact
        ++floorPixels;
        EXPECT_NEAR(drawn[static_cast<std::size_t>(y * 160 + x)], -view.position.y / dir.y, 0.01f) << x << ", " << y;
      }
    EXPECT_GT(floorPixels, 50);
    // Everywhere: what a ray through each pixel's centre finds, but where round shapes are drawn
    // with flat faces, or a pixel straddles an edge.
    room->castDepthImage(view, depthCamera, cast);
    int agree = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) agree += std::fabs(drawn[i] - cast[i]) < 0.005f;
    EXPECT_GT(agree, static_cast<int>(drawn.size() * 98 / 100));
  }
  // Looking up from the middle of the room: no ceiling, nothing within reach.
  ASSERT_TRUE(pictures.drawDepthImage(*room, sim::lookAt({0, 0.5f, 0}, {0.01f, 3, 0}), depthCamera, drawn));
  EXPECT_EQ(drawn[45 * 160 + 80], 0.0f);
}

// The renderer keeps the still room's depth mesh between frames: given another room, it draws
// that one's.
TEST_F(RoomPictures, DepthIsOfTheRoomGivenEvenAfterAnother) {
  sim::RoomDescription withBlock = markedRoom();
  withBlock.furniture.push_back(simtest::plainBox({0, 0}, {0.3f, 0.3f, 0.3f}, "block"));
  const auto other = simtest::steadyRoom(withBlock);
  const sim::CameraIntrinsics depthCamera = room->cameraIntrinsics().resized(160, 90);
  const Pose view = sim::lookAt({0.3f, 1.1f, -1.2f}, {0, 0, 0});
  std::vector<float> first(160 * 90), second(160 * 90), fresh(160 * 90);
  ASSERT_TRUE(pictures.drawDepthImage(*room, view, depthCamera, first));
  ASSERT_TRUE(pictures.drawDepthImage(*other, view, depthCamera, second));
  sim::RoomRenderer own(rendertest::renderer());
  ASSERT_TRUE(own.drawDepthImage(*other, view, depthCamera, fresh));
  EXPECT_EQ(second, fresh);
  EXPECT_NE(first, second);
}

TEST_F(RoomPictures, TheRoomDrawsThroughItsFrameSourceAndTheSameViewGivesTheSamePicture) {
  room->setFrameSource(&pictures);
  std::vector<std::uint8_t> a(640 * 480 * 4), b(640 * 480 * 4);
  ASSERT_TRUE(room->drawCameraImage(kViews[1], a));
  ASSERT_TRUE(room->drawCameraImage(kViews[1], b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(pictures.picturesDrawn(), 2u);
  // Effects apply to what the renderer draws.
  pictures.setEffects({.noise = 4, .seed = 9});
  ASSERT_TRUE(room->drawCameraImage(kViews[1], b));
  EXPECT_NE(a, b);
  std::vector<std::uint8_t> small(640 * 479 * 4);
  EXPECT_THROW(pictures.drawCameraImage(*room, kViews[1], room->cameraIntrinsics(), small), engine::EngineError);
  room->setFrameSource(nullptr);
}

}  // namespace
