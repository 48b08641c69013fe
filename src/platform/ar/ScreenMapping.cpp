/*
 * Converts points between the screen and the camera picture by way of a shared middle step:
 * fractions (a, b) across and down the displayed picture. Both directions take size and corner
 * from the same helpers and then turn the fractions by the hold, so each case in one switch must
 * stay the inverse of its twin in the other. Nothing is clamped; a point outside the picture maps
 * outside it.
 */
#include "platform/ar/ScreenMapping.h"

namespace ar {

namespace {

// Whatever is not landscape counts as portrait, in step with the fallback of holdFor().
bool isPortrait(engine::ScreenOrientation o) {
  return o != engine::ScreenOrientation::LandscapeLeft && o != engine::ScreenOrientation::LandscapeRight;
}

// Where the displayed picture's top-left corner lies, in screen pixels from the top-left.
engine::Vec2 pictureCorner(const engine::Screen& screen, engine::Vec2 size) {
  // Negative where the picture is larger than the screen, which is the cropped part: 1440 wide on
  // a 1080 screen starts at -180.
  return {(static_cast<float>(screen.width) - size.x) / 2, (static_cast<float>(screen.height) - size.y) / 2};
}

}  // namespace

sim::Hold holdFor(engine::ScreenOrientation orientation) {
  switch (orientation) {
    case engine::ScreenOrientation::PortraitUpsideDown: return sim::Hold::PortraitUpsideDown;
    case engine::ScreenOrientation::LandscapeLeft: return sim::Hold::LandscapeLeft;
    case engine::ScreenOrientation::LandscapeRight: return sim::Hold::LandscapeRight;
    case engine::ScreenOrientation::Portrait: break;
  }
  return sim::Hold::Portrait;
}

// A 640 by 480 camera on a 1080 by 1920 portrait screen gives 480 * 1920 / 640 = 1440 by 1920.
// Multiplying first keeps the ratio from being cut to a whole number; cameraWidth must not be 0.
engine::Vec2 displayedPictureSize(const engine::Screen& screen, int cameraWidth, int cameraHeight) {
  // The same 32-bit integer arithmetic as the detector's ratio, so both see the same picture.
  if (isPortrait(screen.orientation))
    return {static_cast<float>(cameraHeight * screen.height / cameraWidth), static_cast<float>(screen.height)};
  return {static_cast<float>(screen.width), static_cast<float>(cameraHeight * screen.width / cameraWidth)};
}

engine::Vec2 screenToCameraPixel(engine::Vec2 screenPoint, const engine::Screen& screen, int cameraWidth,
                                 int cameraHeight) {
  const engine::Vec2 size = displayedPictureSize(screen, cameraWidth, cameraHeight);
  const engine::Vec2 corner = pictureCorner(screen, size);
  // (a, b): across and down the displayed picture, 0 to 1.
  const float a = (screenPoint.x - corner.x) / size.x;
  // Screen y runs upwards and b downwards, hence the flip before the corner is taken off.
  const float b = (static_cast<float>(screen.height) - screenPoint.y - corner.y) / size.y;
  const auto w = static_cast<float>(cameraWidth), h = static_cast<float>(cameraHeight);
  // In portrait, the middle of the picture's top edge, (0.5, 0), is pixel (0, 240) of a 640 by 480
  // camera.
  switch (holdFor(screen.orientation)) {
    case sim::Hold::LandscapeRight: return {a * w, b * h};
    case sim::Hold::LandscapeLeft: return {(1 - a) * w, (1 - b) * h};
    case sim::Hold::Portrait: return {b * w, (1 - a) * h};  // the picture's top faces the screen's right
    case sim::Hold::PortraitUpsideDown: return {(1 - b) * w, a * h};
  }
  return {};
}

engine::Vec2 cameraPixelToScreen(engine::Vec2 cameraPixel, const engine::Screen& screen, int cameraWidth,
                                 int cameraHeight) {
  const engine::Vec2 size = displayedPictureSize(screen, cameraWidth, cameraHeight);
  const engine::Vec2 corner = pictureCorner(screen, size);
  const float u = cameraPixel.x / static_cast<float>(cameraWidth), v = cameraPixel.y / static_cast<float>(cameraHeight);
  float a = 0, b = 0;
  switch (holdFor(screen.orientation)) {
    case sim::Hold::LandscapeRight: a = u, b = v; break;
    case sim::Hold::LandscapeLeft: a = 1 - u, b = 1 - v; break;
    // Solves the portrait case above for a and b: u = b and v = 1 - a.
    case sim::Hold::Portrait: a = 1 - v, b = u; break;
    case sim::Hold::PortraitUpsideDown: a = v, b = 1 - u; break;
  }
  return {corner.x + a * size.x, static_cast<float>(screen.height) - (corner.y + b * size.y)};
}

}  // namespace ar
