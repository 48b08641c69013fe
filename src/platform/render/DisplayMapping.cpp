/*
 * Maps points between the camera picture and the screen by taking offsets from one centre, scaling
 * them, turning them by a multiple of 90 degrees and adding the other centre. The constructor
 * fixes the turn and the two scales, and the other methods only read them. Intrinsics and the
 * sensor's rotation are derived from the same turn, so that projected points agree with mapped
 * pixels.
 */
#include "platform/render/DisplayMapping.h"

#include <cmath>
#include <string>

#include "platform/engine/Error.h"

namespace render {

using engine::ScreenOrientation;
using engine::Vec2;

// In each case one component of a direction is 0 and the other is 1 or -1, and up is right turned
// 90 degrees counterclockwise. The methods below rely on both: the inverse is the transpose, and
// right alone gives the angle.
DisplayMapping::Turn DisplayMapping::turnOf(ScreenOrientation orientation) {
  switch (orientation) {
    case ScreenOrientation::Portrait:
      return {0, -1, 1, 0};  // the picture's top faces the screen's right edge
    case ScreenOrientation::PortraitUpsideDown:
      return {0, 1, -1, 0};
    case ScreenOrientation::LandscapeLeft:
      return {-1, 0, 0, -1};
    case ScreenOrientation::LandscapeRight:
      break;
  }
  return {1, 0, 0, 1};
}

DisplayMapping::DisplayMapping(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight,
                               ScreenOrientation orientation)
    : m_pictureWidth(pictureWidth),
      m_pictureHeight(pictureHeight),
      m_screenWidth(screenWidth),
      m_screenHeight(screenHeight),
      m_orientation(orientation),
      m_turn(turnOf(orientation)) {
  // Must come before the scales are worked out, since they divide by these sizes.
  if (pictureWidth <= 0 || pictureHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) {
    throw engine::EngineError("display mapping of a " + std::to_string(pictureWidth) + " x " +
                              std::to_string(pictureHeight) + " picture on a " + std::to_string(screenWidth) + " x " +
                              std::to_string(screenHeight) + " screen");
  }
  // The detector's integer rule: 32-bit product, quotient truncated.
  const bool portrait = m_turn.rightX == 0;
  // True for both portrait orientations, where the picture's x axis runs along the screen's
  // height.
  if (portrait) {
    // Truncation can make the two scales differ slightly, which is why both are kept: 640 x 480 on
    // a screen 2341 high gives 1755 rather than 1755.75, so the scales are 2341 / 640 = 3.6578 and
    // 1755 / 480 = 3.6563.
    m_shown = {static_cast<float>(pictureHeight * screenHeight / pictureWidth), static_cast<float>(screenHeight)};
    // The shown size is in screen axes, so in portrait the picture's x takes its scale from
    // m_shown.y.
    m_scaleRight = m_shown.y / static_cast<float>(pictureWidth);
    m_scaleUp = m_shown.x / static_cast<float>(pictureHeight);
  } else {
    m_shown = {static_cast<float>(screenWidth), static_cast<float>(pictureHeight * screenWidth / pictureWidth)};
    m_scaleRight = m_shown.x / static_cast<float>(pictureWidth);
    m_scaleUp = m_shown.y / static_cast<float>(pictureHeight);
  }
}

// With 640 x 480 on 1080 x 2340 portrait, both scales are 3.65625. Camera pixel (640, 240) has
// right = 1170 and up = 0, and lands on (540, 0), the middle of the bottom edge. Pixel (320, 480)
// lands at x = 1417.5, in the cropped part; results are not clamped.
Vec2 DisplayMapping::cameraToScreen(Vec2 cameraPixel) const {
  const float right = (cameraPixel.x - 0.5f * static_cast<float>(m_pictureWidth)) * m_scaleRight;
  const float up = (cameraPixel.y - 0.5f * static_cast<float>(m_pictureHeight)) * m_scaleUp;
  return {0.5f * static_cast<float>(m_screenWidth) + right * static_cast<float>(m_turn.rightX) +
              up * static_cast<float>(m_turn.upX),
          0.5f * static_cast<float>(m_screenHeight) + right * static_cast<float>(m_turn.rightY) +
              up * static_cast<float>(m_turn.upY)};
}

Vec2 DisplayMapping::screenToCamera(Vec2 screenPoint) const {
  const float dx = screenPoint.x - 0.5f * static_cast<float>(m_screenWidth);
  const float dy = screenPoint.y - 0.5f * static_cast<float>(m_screenHeight);
  // Undoes the turn with dot products against the picture's two directions; the scales are divided
  // out afterwards, the reverse of cameraToScreen.
  const float right = dx * static_cast<float>(m_turn.rightX) + dy * static_cast<float>(m_turn.rightY);
  const float up = dx * static_cast<float>(m_turn.upX) + dy * static_cast<float>(m_turn.upY);
  return {0.5f * static_cast<float>(m_pictureWidth) + right / m_scaleRight,
          0.5f * static_cast<float>(m_pictureHeight) + up / m_scaleUp};
}

CameraIntrinsics DisplayMapping::displayIntrinsics(const CameraIntrinsics& sensorIntrinsics) const {
  // The scales count screen pixels per picture pixel, so the intrinsics must first refer to the
  // picture's size.
  const CameraIntrinsics s = sensorIntrinsics.scaledTo(m_pictureWidth, m_pictureHeight);
  // Offsets of the principal point from the picture's centre, in screen pixels along the
  // picture's axes; each picture axis lies along one screen axis.
  const float rightOffset = (s.cx - 0.5f * static_cast<float>(m_pictureWidth)) * m_scaleRight;
  const float upOffset = (s.cy - 0.5f * static_cast<float>(m_pictureHeight)) * m_scaleUp;
  const float rx = static_cast<float>(m_turn.rightX), ry = static_cast<float>(m_turn.rightY);
  const float ux = static_cast<float>(m_turn.upX), uy = static_cast<float>(m_turn.upY);
  CameraIntrinsics d;
  // The squares act as a selector without sign: in portrait rx is 0 and ux is 1, so the screen's
  // fx is the sensor's fy times m_scaleUp. Focal lengths stay positive in every orientation.
  d.fx = m_scaleRight * s.fx * rx * rx + m_scaleUp * s.fy * ux * ux;
  d.fy = m_scaleRight * s.fx * ry * ry + m_scaleUp * s.fy * uy * uy;
  // Here the sign matters, as the offset has a direction: in portrait a principal point above the
  // picture's centre moves to the right of the screen's centre.
  d.cx = 0.5f * static_cast<float>(m_screenWidth) + rightOffset * rx + upOffset * ux;
  d.cy = 0.5f * static_cast<float>(m_screenHeight) + rightOffset * ry + upOffset * uy;
  d.width = m_screenWidth;
  d.height = m_screenHeight;
  return d;
}

engine::Quat DisplayMapping::sensorRotation() const {
  // The angle of the picture's right edge on the screen: (0, -1) in portrait gives -90 degrees,
  // (-1, 0) in landscape left gives 180.
  const float degrees =
      std::atan2(static_cast<float>(m_turn.rightY), static_cast<float>(m_turn.rightX)) * engine::kRadToDeg;
  return engine::Quat::angleAxis(degrees, engine::Vec3::forward());
}

}  // namespace render
