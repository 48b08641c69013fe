#pragma once
// How the camera picture sits on the screen, and so which camera pixel lies under a screen
// point. The picture is shown upright for the screen's orientation, scaled to the display's
// height in portrait (its width in landscape), centred, and cropped at the sides; its size on
// screen is the detector's camera-to-screen ratio, (⌊camH × resH ÷ camW⌋, resH) in portrait and
// (resW, ⌊camH × resW ÷ camW⌋) in landscape. Screen points are pixels with the origin at the
// bottom-left; camera pixels are positions in the sensor picture (origin top-left, y down).
//
// Everything that maps between the two goes through these functions, so that the AR camera's
// rays and what the display shows cannot drift apart.
#include "platform/engine/Input.h"
#include "platform/engine/Math.h"
#include "platform/sim/Camera.h"

namespace ar {

// The hand's hold that matches a screen orientation.
sim::Hold holdFor(engine::ScreenOrientation orientation);

// Width and height on screen, in screen pixels, of the camera picture as displayed.
engine::Vec2 displayedPictureSize(const engine::Screen& screen, int cameraWidth, int cameraHeight);

engine::Vec2 screenToCameraPixel(engine::Vec2 screenPoint, const engine::Screen& screen, int cameraWidth,
                                 int cameraHeight);
engine::Vec2 cameraPixelToScreen(engine::Vec2 cameraPixel, const engine::Screen& screen, int cameraWidth,
                                 int cameraHeight);

}  // namespace ar
