#pragma once
// The phone's camera: a pinhole with the intrinsics of a 640 × 480 sensor. Its frame (the sensor
// frame) has +Z along the optical axis, +X toward the image's right edge and +Y toward its top
// edge. Pixel coordinates have the origin at the image's top-left corner, x to the right and y
// down; pixel (i, j) covers [i, i + 1) × [j, j + 1), so its centre is (i + 0.5, j + 0.5).
#include <optional>

#include "platform/engine/Math.h"
#include "platform/sim/Pose.h"

namespace sim {

struct CameraIntrinsics {
  int width = 640;
  int height = 480;
  float fx = 520, fy = 520;  // focal lengths in pixels: about 63° across the width
  float cx = 320, cy = 240;  // principal point

  // The phone camera of every room.
  static CameraIntrinsics phone() { return {}; }

  // The same view at another resolution (the environment depth image).
  CameraIntrinsics resized(int newWidth, int newHeight) const;
  float horizontalFieldOfView() const;  // degrees

  // Where a point in the sensor frame lands; none when it is not in front of the camera.
  std::optional<engine::Vec2> project(Vec3 sensorPoint) const;
  // The direction through a pixel position in the sensor frame, with Z = 1 (so a distance along
  // the optical axis scales it to the point).
  Vec3 unproject(engine::Vec2 pixel) const;
  bool inImage(engine::Vec2 pixel) const {
    return pixel.x >= 0 && pixel.y >= 0 && pixel.x < static_cast<float>(width) && pixel.y < static_cast<float>(height);
  }
};

// How the phone is held, which decides where the picture's top edge points: in landscape right
// the sensor picture is upright; held in portrait, its top edge faces the screen's right edge.
enum class Hold { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

// The turn about the optical axis from the sensor frame to the screen frame (+Y toward the top
// of the screen as the phone is held): sensor rotation × screenRoll(hold) = screen rotation.
Quat screenRoll(Hold hold);

// The sensor pose of a phone at `position`, held as `hold`, looking at `target` with the
// screen's top edge as close to up as the view allows.
Pose lookAt(Vec3 position, Vec3 target, Hold hold = Hold::Portrait);

}  // namespace sim
