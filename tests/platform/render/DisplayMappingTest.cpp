#include <gtest/gtest.h>

#include "platform/engine/Input.h"
#include "platform/render/CameraView.h"
#include "platform/render/DisplayMapping.h"

namespace {

using engine::ScreenOrientation;
using engine::Vec2;
using engine::Vec3;
using render::CameraIntrinsics;
using render::CameraView;
using render::DisplayMapping;

struct Case {
  ScreenOrientation orientation;
  int screenWidth, screenHeight;
  Vec2 shown;
  // Where the picture's top-left corner (0, 480) lands on the screen.
  Vec2 topLeftOnScreen;
};

// 640 x 480 pictures; portrait 1080 x 2340 shows 1755 x 2340 (337.5 px cropped at each side),
// landscape 2340 x 1080 shows 2340 x 1755 (cropped top and bottom).
const Case kCases[] = {
    {ScreenOrientation::Portrait, 1080, 2340, {1755, 2340}, {540 + 877.5f, 2340}},
    {ScreenOrientation::PortraitUpsideDown, 1080, 2340, {1755, 2340}, {540 - 877.5f, 0}},
    {ScreenOrientation::LandscapeRight, 2340, 1080, {2340, 1755}, {0, 540 + 877.5f}},
    {ScreenOrientation::LandscapeLeft, 2340, 1080, {2340, 1755}, {2340, 540 - 877.5f}},
};

TEST(DisplayMapping, ShowsThePictureUprightAtTheDetectorsSizeCentredOnTheScreen) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    const DisplayMapping m(640, 480, c.screenWidth, c.screenHeight, c.orientation);
    EXPECT_EQ(m.shownSize(), c.shown);
    const Vec2 centre = m.cameraToScreen({320, 240});
    EXPECT_FLOAT_EQ(centre.x, c.screenWidth / 2.0f);
    EXPECT_FLOAT_EQ(centre.y, c.screenHeight / 2.0f);
    const Vec2 corner = m.cameraToScreen({0, 480});
    EXPECT_NEAR(corner.x, c.topLeftOnScreen.x, 1e-3f);
    EXPECT_NEAR(corner.y, c.topLeftOnScreen.y, 1e-3f);
    const Vec2 back = m.screenToCamera(m.cameraToScreen({123.25f, 401.5f}));
    EXPECT_NEAR(back.x, 123.25f, 1e-3f);
    EXPECT_NEAR(back.y, 401.5f, 1e-3f);
  }
  // The detector's integer rule when the picture does not divide evenly.
  EXPECT_EQ(DisplayMapping(640, 481, 1080, 2339, ScreenOrientation::Portrait).shownSize(), (Vec2{1757, 2339}));
  EXPECT_EQ(DisplayMapping(641, 480, 2339, 1080, ScreenOrientation::LandscapeLeft).shownSize(), (Vec2{2339, 1751}));
}

TEST(DisplayMapping, AScreenPointAndTheCameraPixelUnderItSeeTheSameRay) {
  // A sensor with its principal point off centre and slightly unequal focal lengths.
  const CameraIntrinsics sensor{520, 515, 326, 236.5f, 640, 480};
  const engine::Quat phone = engine::Quat::euler(35, 20, 5);
  const Vec3 eye{10, 140, -200};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    const DisplayMapping m(640, 480, c.screenWidth, c.screenHeight, c.orientation);
    const CameraView ar{eye, phone, m.displayIntrinsics(sensor), 1, 5000};
    const CameraView camera{eye, phone * m.sensorRotation(), sensor, 1, 5000};
    for (const Vec2 screen :
         {Vec2{540, 1170}, Vec2{0, 0}, Vec2{1079.5f, 2339.5f}, Vec2{200.25f, 1900}, Vec2{2300, 90}}) {
      const Vec3 a = ar.pixelToRay(screen).direction;
      const Vec3 b = camera.pixelToRay(m.screenToCamera(screen)).direction;
      EXPECT_NEAR(a.x, b.x, 1e-5f);
      EXPECT_NEAR(a.y, b.y, 1e-5f);
      EXPECT_NEAR(a.z, b.z, 1e-5f);
    }
    // And a world point lands on the screen where its camera pixel is shown.
    const Vec3 world{-30, 0, 80};
    const auto onScreen = ar.worldToPixel(world), inCamera = camera.worldToPixel(world);
    ASSERT_TRUE(onScreen && inCamera);
    const Vec2 shown = m.cameraToScreen({inCamera->x, inCamera->y});
    EXPECT_NEAR(onScreen->x, shown.x, 1e-2f);
    EXPECT_NEAR(onScreen->y, shown.y, 1e-2f);
  }
}

}  // namespace
