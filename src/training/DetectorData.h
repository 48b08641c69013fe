#pragma once
// The detector's data sets and what the model sees of them.
//
// A data set folder holds camera frames as PNG (640 × 480 as the camera delivers them, top row
// first, in the sensor's landscape orientation) and `truth.jsonl`, one JSON object a frame:
// `file` (relative to the folder), `car_box` ([left, top, right, bottom] pixels, origin top-left,
// or null when the car is out of view), `car_visible` (visible share 0–1) and, optionally,
// `orientation` (the screen orientation the phone was held in: "portrait",
// "portrait_upside_down", "landscape_left", "landscape_right").
//
// The game turns the camera picture upright for the screen's orientation and stretches all of it
// onto the model's square input (no crop, no padding), sampling bilinearly at pixel centres. A
// `View` is that mapping, from model-input coordinates to camera coordinates, optionally with a
// crop and a mirror on top for training.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/Input.h"
#include "platform/render/Texture.h"

namespace wreckroom::training {

// An axis-aligned box; in pixels or in parts of a picture's side, origin top-left.
struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;

  float width() const { return right - left; }
  float height() const { return bottom - top; }
  float area() const { return width() > 0 && height() > 0 ? width() * height() : 0; }
  float centreX() const { return (left + right) / 2; }
  float centreY() const { return (top + bottom) / 2; }
};

float intersectionOverUnion(const Box& a, const Box& b);

struct TruthFrame {
  std::filesystem::path picture;
  std::optional<Box> carBox;  // camera pixels
  float carVisible = 0;
  std::optional<engine::ScreenOrientation> orientation;
};

// The frames of one data set folder, in the file's order. Throws std::runtime_error naming the
// file and line when `truth.jsonl` is missing or a line is not a frame.
std::vector<TruthFrame> readDataSet(const std::filesystem::path& folder);

// "portrait", "portrait_upside_down", "landscape_left", "landscape_right"; nullopt otherwise.
std::optional<engine::ScreenOrientation> orientationNamed(const std::string& name);
std::string orientationName(engine::ScreenOrientation orientation);

// The turn and mirror the game's detector asks the conversion for in each screen orientation.
struct ConversionTurn {
  float rotationDegree = 0;
  bool flipX = false, flipY = false;
};
ConversionTurn conversionTurn(engine::ScreenOrientation orientation);

// camera = linear * model + offset, both in parts of the picture's side, origin top-left.
class View {
 public:
  // What the game's conversion shows the model for a screen orientation.
  static View forOrientation(engine::ScreenOrientation orientation);

  // Shows only `window` of the camera picture (parts of its sides); the model's input is
  // mirrored left to right first when `mirror` is set.
  View cropped(const Box& window) const;
  View mirrored() const;

  float cameraX(float modelX, float modelY) const { return m_a * modelX + m_b * modelY + m_e; }
  float cameraY(float modelX, float modelY) const { return m_c * modelX + m_d * modelY + m_f; }

  // Boxes between the two frames: both in parts of the sides (the mapping keeps boxes upright).
  Box toModel(const Box& camera) const;
  Box toCamera(const Box& model) const;

 private:
  View(float a, float b, float c, float d, float e, float f) : m_a(a), m_b(b), m_c(c), m_d(d), m_e(e), m_f(f) {}
  float m_a, m_b, m_c, m_d, m_e, m_f;
};

// A camera box in pixels as parts of the picture's sides, and back.
Box normalised(const Box& pixels, int width, int height);
Box inPixels(const Box& parts, int width, int height);

// The model's input of `size` × `size` RGB bytes, rows top first, sampled from the camera
// picture (stored bottom row first, upright, as the camera feed keeps it) the way the game's
// conversion samples it.
std::vector<std::uint8_t> modelInput(const render::Texture& picture, const View& view, int size);

// One training example.
struct Sample {
  std::vector<std::uint8_t> pixels;  // size × size × 3, rows top first
  std::optional<Box> car;            // model-input parts of the side
  std::optional<Box> ignore;         // a car too hidden or cut to learn from: neither car nor background
};

struct Augmentation {
  bool enabled = true;
  // With a fixed orientation the frame's own (or this default) is used; without, each sample
  // takes one of the four at random.
  std::optional<engine::ScreenOrientation> orientation = engine::ScreenOrientation::Portrait;
};

// Cars less visible than this are neither learnt as cars nor as background.
inline constexpr float kMinLearnedVisibility = 0.3f;

// The example of one frame: cropped, mirrored and with its colours and noise changed at random
// when augmenting.
Sample makeSample(const TruthFrame& frame, const render::Texture& picture, int size, const Augmentation& augmentation,
                  std::mt19937& random);

// The orientation a frame is shown in when the augmentation fixes one.
engine::ScreenOrientation frameOrientation(const TruthFrame& frame, engine::ScreenOrientation fallback);

}  // namespace wreckroom::training
