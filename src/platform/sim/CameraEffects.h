#pragma once
// What a real phone camera does to a picture after the optics: exposure, the blur of a phone (or
// a car) moving while the shutter is open, and sensor noise. Applied to a drawn picture as
// seeded post-processing, so the same seed and picture number give the same pixels.
//
// All of it is off by default: the game sees clean pictures. The data-set renderer turns it on
// to train a detector that copes with what real cameras deliver.
#include <cstdint>
#include <span>

#include "platform/engine/Math.h"
#include "platform/sim/Camera.h"

namespace sim {

struct CameraEffects {
  // Stops: +1 lets in twice the light, -1 half (clipped at white, as a sensor saturates).
  float exposure = 0;
  // How far the picture moves while the shutter is open, in pixels (x to the right, y down): a
  // straight blur of that length and direction.
  engine::Vec2 motionBlur{};
  // Sensor noise: standard deviation in 8-bit levels at mid-grey; bright pixels get more (shot
  // noise), dark ones less. 2-3 is a phone in good light, 6-8 a dim room.
  float noise = 0;
  // Drives the noise; each picture draws its own pattern from the seed and its number.
  std::uint64_t seed = 1;

  bool any() const { return exposure != 0 || motionBlur.x != 0 || motionBlur.y != 0 || noise > 0; }
};

// Applies the effects to an RGBA picture (8 bits per channel, rows packed, top row first),
// leaving alpha alone. Does nothing when none is set.
void applyCameraEffects(const CameraEffects& effects, std::uint64_t pictureNumber, int width, int height,
                        std::span<std::uint8_t> rgba);

// Effects as a data set wants them, different in every picture and drawn from `seed` and the
// picture's number: exposure from -1 to +0.6 stops, noise of 1 to 6 levels, and the blur of the
// picture's own motion (`motion`: pixels it moved in the last `frameTime` seconds) over a
// shutter of 1/250 to 1/30 s, with a shaking hand's extra blur in a quarter of the pictures.
CameraEffects variedCameraEffects(std::uint64_t seed, std::uint64_t pictureNumber, engine::Vec2 motion,
                                  double frameTime);

// How far the middle of the picture moved from one camera pose to the next, for what lies
// `distance` metres ahead: pixels, x to the right, y down.
engine::Vec2 pictureMotion(const Pose& before, const Pose& now, const CameraIntrinsics& intrinsics, float distance);

}  // namespace sim
