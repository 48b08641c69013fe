#pragma once
// How the phone's screen shows the camera picture, and the AR camera's projection that matches
// it, so that a screen point and the camera pixel under it see the same ray.
//
// The camera picture is in the sensor's landscape orientation: upright as it stands when the
// screen is in landscape right; in portrait its top edge faces the screen's right edge. The
// screen shows it upright, scaled to the screen's height in portrait or its width in landscape
// (the other side follows from the picture's aspect ratio and may be larger than the screen),
// centred, cropped at the sides. The shown size is the detector's `camImg2ScreenRatio`:
//   portrait:  (floor(camH * resH / camW), resH)      landscape: (resW, floor(camH * resW / camW))
// (640 x 480 on 1080 x 2340 portrait shows 1755 x 2340; on 2340 x 1080 landscape 2340 x 1755).
//
// Camera pixels and screen points are both in pixels with the origin at the bottom-left, the
// camera's y up as the picture stands upright in landscape right.
#include "platform/engine/Input.h"
#include "platform/engine/Math.h"
#include "platform/render/CameraView.h"

namespace render {

class DisplayMapping {
 public:
  DisplayMapping(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight,
                 engine::ScreenOrientation orientation);

  engine::ScreenOrientation orientation() const { return m_orientation; }
  // The size of the picture as the screen shows it (its turn undone): `camImg2ScreenRatio`.
  engine::Vec2 shownSize() const { return m_shown; }

  engine::Vec2 cameraToScreen(engine::Vec2 cameraPixel) const;
  engine::Vec2 screenToCamera(engine::Vec2 screenPoint) const;

  // The AR camera's intrinsics in screen pixels, from the sensor's (given for the picture's
  // size), for a camera whose +X is the screen's right and +Y the screen's up.
  CameraIntrinsics displayIntrinsics(const CameraIntrinsics& sensor) const;
  // The sensor camera's rotation relative to the AR camera: a turn about the view axis.
  // sensor rotation = AR camera rotation * sensorRotation().
  engine::Quat sensorRotation() const;

 private:
  // Screen offset from the screen's centre = turn(camera offset from the picture's centre * scale),
  // with the turn given by where the picture's right and up end up on the screen.
  struct Turn {
    int rightX, rightY;  // screen direction of the picture's +x
    int upX, upY;        // screen direction of the picture's +y
  };
  static Turn turnOf(engine::ScreenOrientation orientation);

  int m_pictureWidth, m_pictureHeight;
  int m_screenWidth, m_screenHeight;
  engine::ScreenOrientation m_orientation;
  Turn m_turn;
  engine::Vec2 m_shown;
  float m_scaleRight, m_scaleUp;  // screen pixels per picture pixel along the picture's x and y
};

}  // namespace render
