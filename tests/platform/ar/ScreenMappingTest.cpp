// Which camera pixel lies under a screen point, in each screen orientation.
#include <gtest/gtest.h>

#include "platform/ar/ScreenMapping.h"

namespace {

using engine::ScreenOrientation;
using engine::Vec2;

// Width and height are those of the screen as it is held; the orientation does not swap them, so
// landscape callers pass the long side first.
engine::Screen screen(int w, int h, ScreenOrientation o) {
  engine::Screen s;
  s.width = w;
  s.height = h;
  s.orientation = o;
  return s;
}

TEST(ScreenMapping, ThePictureIsScaledToTheDisplayAsTheDetectorAssumes) {
  // In portrait the picture's 640 side runs along the screen's 2340, a scale of 3.65625, and its
  // 480 side becomes 480 * 3.65625 = 1755. That is wider than the 1080 screen, so the sides are
  // cut off.
  const Vec2 portrait = ar::displayedPictureSize(screen(1080, 2340, ScreenOrientation::Portrait), 640, 480);
  EXPECT_EQ(portrait, (Vec2{1755, 2340}));
  const Vec2 landscape = ar::displayedPictureSize(screen(2340, 1080, ScreenOrientation::LandscapeRight), 640, 480);
  EXPECT_EQ(landscape, (Vec2{2340, 1755}));
}

TEST(ScreenMapping, ScreenPointsLandOnTheCameraPixelsUnderThem) {
  // Portrait: 1755 px wide picture centred on 1080 (337.5 px cut off each side), scale 2340 / 640;
  // the picture's top edge faces the screen's right edge.
  const float cut = 337.5f, s = 2340.0f / 640.0f;
  // Screen points have y going up from the bottom, camera pixels have y going down from the top.
  // The cut of 337.5 screen pixels is cut / s, about 92.3 camera pixels, and in landscape the same
  // amount falls off top and bottom. Turning the screen half round takes (x, y) to (640 - x, 480 -
  // y).
  struct Case {
    const char* what;
    engine::Screen screen;
    Vec2 screenPoint;
    Vec2 cameraPixel;
  } cases[] = {
      {"portrait centre", screen(1080, 2340, ScreenOrientation::Portrait), {540, 1170}, {320, 240}},
      {"portrait top-left", screen(1080, 2340, ScreenOrientation::Portrait), {0, 2340}, {0, 480 - cut / s}},
      {"portrait bottom-right", screen(1080, 2340, ScreenOrientation::Portrait), {1080, 0}, {640, cut / s}},
      {"upside down top-left", screen(1080, 2340, ScreenOrientation::PortraitUpsideDown), {0, 2340}, {640, cut / s}},
      {"landscape right top-left", screen(2340, 1080, ScreenOrientation::LandscapeRight), {0, 1080}, {0, cut / s}},
      {"landscape right bottom-right", screen(2340, 1080, ScreenOrientation::LandscapeRight), {2340, 0},
       {640, 480 - cut / s}},
      {"landscape left top-left", screen(2340, 1080, ScreenOrientation::LandscapeLeft), {0, 1080}, {640, 480 - cut / s}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec2 pixel = ar::screenToCameraPixel(c.screenPoint, c.screen, 640, 480);
    EXPECT_NEAR(pixel.x, c.cameraPixel.x, 1e-3f);
    EXPECT_NEAR(pixel.y, c.cameraPixel.y, 1e-3f);
    // Maps the computed pixel back, so the two functions must be inverses. The tolerance is wider
    // because one camera pixel spans about 3.7 screen pixels.
    const Vec2 back = ar::cameraPixelToScreen(pixel, c.screen, 640, 480);
    EXPECT_NEAR(back.x, c.screenPoint.x, 1e-2f);
    EXPECT_NEAR(back.y, c.screenPoint.y, 1e-2f);
  }
}

}  // namespace
