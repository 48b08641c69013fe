/*
 * Turns recorded camera frames into training examples in the model's own coordinates.
 * `readDataSet` parses the truth lines without opening any picture; `makeSample` takes one frame
 * with its loaded picture and builds a `View` from the orientation, plus an optional crop and
 * mirror. That one view drives both `modelInput`, which fetches the pixels, and `toModel`, which
 * moves the car box, so picture and label stay in step. Random choices come from the caller's
 * generator, so adding or reordering a draw changes what later samples get.
 */
#include "training/DetectorData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/render/Sampling.h"

namespace wreckroom::training {

// Boxes that do not meet give an overlap with a negative side, which `area` counts as 0, so they
// need no test of their own. For {0, 0, 2, 2} and {1, 1, 3, 3} the shared area is 1, the union 4 +
// 4 − 1 = 7 and the result 1/7. Two boxes without area give 0 instead of a division by 0.
float intersectionOverUnion(const Box& a, const Box& b) {
  const Box overlap{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
  const float shared = overlap.area();
  const float all = a.area() + b.area() - shared;
  return all > 0 ? shared / all : 0;
}

namespace {

constexpr std::array<std::pair<engine::ScreenOrientation, const char*>, 4> kOrientations{{
    {engine::ScreenOrientation::Portrait, "portrait"},
    {engine::ScreenOrientation::PortraitUpsideDown, "portrait_upside_down"},
    {engine::ScreenOrientation::LandscapeLeft, "landscape_left"},
    {engine::ScreenOrientation::LandscapeRight, "landscape_right"},
}};

// Missing keys and wrong types throw from the JSON library; `readDataSet` puts the file and line
// in front. `car_visible` is read only when there is a box: without one the share is 0 whatever
// the line says.
TruthFrame frameOf(const nlohmann::json& line, const std::filesystem::path& folder) {
  TruthFrame frame;
  frame.picture = folder / line.at("file").get<std::string>();
  const nlohmann::json& box = line.at("car_box");
  if (!box.is_null()) {
    if (!box.is_array() || box.size() != 4) throw std::runtime_error("car_box is not [left, top, right, bottom]");
    frame.carBox = Box{box[0].get<float>(), box[1].get<float>(), box[2].get<float>(), box[3].get<float>()};
    if (!(frame.carBox->width() > 0 && frame.carBox->height() > 0)) throw std::runtime_error("car_box has no area");
  }
  frame.carVisible = frame.carBox ? line.at("car_visible").get<float>() : 0.0f;
  if (const auto named = line.find("orientation"); named != line.end()) {
    frame.orientation = orientationNamed(named->get<std::string>());
    if (!frame.orientation) throw std::runtime_error("unknown orientation " + named->dump());
  }
  return frame;
}

// Bytes stay bytes through the colour changes.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Brightness, contrast, saturation and a slight tint, then sensor-like noise.
void jitterColours(std::vector<std::uint8_t>& pixels, std::mt19937& random) {
  std::uniform_real_distribution<float> around(0.7f, 1.3f), tint(0.94f, 1.06f), noiseLevel(0.0f, 6.0f);
  const float brightness = around(random), contrast = around(random), saturation = around(random);
  const std::array<float, 3> gains{tint(random), tint(random), tint(random)};
  std::normal_distribution<float> noise(0.0f, noiseLevel(random));
  // The mean is taken before any change and is the point the contrast turns around. With mean 100,
  // brightness 1.2, contrast 0.8 and no tint or noise, a grey of 100 becomes 120 and then (120 −
  // 100) × 0.8 + 100 = 116.
  double sum = 0;
  for (const std::uint8_t v : pixels) sum += v;
  const float mean = static_cast<float>(sum / static_cast<double>(pixels.size()));
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    std::array<float, 3> c{};
    for (std::size_t k = 0; k < 3; ++k) c[k] = pixels[i + k] * brightness * gains[k];
    const float grey = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
    for (std::size_t k = 0; k < 3; ++k) {
      const float saturated = grey + (c[k] - grey) * saturation;
      pixels[i + k] = toByte((saturated - mean) * contrast + mean + noise(random));
    }
  }
}

// A window of the camera picture that keeps about its aspect: 60 % to all of each side.
Box cropWindow(std::mt19937& random) {
  std::uniform_real_distribution<float> side(0.6f, 1.0f), aspect(0.9f, 1.1f), place(0.0f, 1.0f);
  // The aspect is drawn anew for each side, so the two vary apart: s = 0.6 with draws of 0.9 and
  // 1.1 gives w = 0.54 and h = 0.545. Placing by a share of the free space 1 − w keeps the window
  // inside the picture.
  const float s = side(random);
  const float w = std::min(1.0f, s * aspect(random)), h = std::min(1.0f, s / aspect(random));
  const float left = (1 - w) * place(random), top = (1 - h) * place(random);
  return {left, top, left + w, top + h};
}

// A box wholly outside collapses onto the edge, 1.2 to 1.5 becoming 1 to 1, so its area is 0 and
// `makeSample` drops it.
Box clippedToUnit(const Box& b) {
  return {std::clamp(b.left, 0.0f, 1.0f), std::clamp(b.top, 0.0f, 1.0f), std::clamp(b.right, 0.0f, 1.0f),
          std::clamp(b.bottom, 0.0f, 1.0f)};
}

}  // namespace

std::vector<TruthFrame> readDataSet(const std::filesystem::path& folder) {
  const std::filesystem::path truth = folder / "truth.jsonl";
  std::ifstream in(truth);
  if (!in) throw std::runtime_error("cannot read " + truth.string());
  std::vector<TruthFrame> frames;
  std::string text;
  // Blank lines are skipped but still counted, so the number in an error matches the line in the
  // file. One bad line gives up the whole set.
  for (int number = 1; std::getline(in, text); ++number) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      frames.push_back(frameOf(nlohmann::json::parse(text), folder));
    } catch (const std::exception& e) {
      throw std::runtime_error(truth.string() + ":" + std::to_string(number) + ": not a frame: " + e.what());
    }
  }
  return frames;
}

std::optional<engine::ScreenOrientation> orientationNamed(const std::string& name) {
  for (const auto& [orientation, text] : kOrientations)
    if (name == text) return orientation;
  return std::nullopt;
}

// The "unknown" returned for a value outside the table is not a name `orientationNamed` accepts,
// so it does not survive a round trip.
std::string orientationName(engine::ScreenOrientation orientation) {
  for (const auto& [o, text] : kOrientations)
    if (o == orientation) return text;
  return "unknown";
}

// Must describe the same turns as `View::forOrientation`, or training would show the model other
// pictures than the game does. Upside down is portrait's quarter turn with both flips, which add a
// half turn.
ConversionTurn conversionTurn(engine::ScreenOrientation orientation) {
  switch (orientation) {
    case engine::ScreenOrientation::Portrait:
      return {90, false, false};
    case engine::ScreenOrientation::PortraitUpsideDown:
      return {90, true, true};
    case engine::ScreenOrientation::LandscapeLeft:
      return {0, true, true};
    case engine::ScreenOrientation::LandscapeRight:
      break;
  }
  return {0, false, false};
}

View View::forOrientation(engine::ScreenOrientation orientation) {
  // The picture's top edge faces the screen's right in portrait; landscape right shows it as it is.
  switch (orientation) {
    // Camera x = model y and camera y = 1 − model x: the model's top left corner (0, 0) reads the
    // camera's bottom left (0, 1), and its top right (1, 0) the camera's top left (0, 0).
    case engine::ScreenOrientation::Portrait:
      return {0, 1, -1, 0, 0, 1};
    case engine::ScreenOrientation::PortraitUpsideDown:
      return {0, -1, 1, 0, 1, 0};
    case engine::ScreenOrientation::LandscapeLeft:
      return {-1, 0, 0, -1, 1, 1};
    case engine::ScreenOrientation::LandscapeRight:
      break;
  }
  return {1, 0, 0, 1, 0, 0};
}

// Applies the window after the existing mapping, on the camera side: camera x becomes left + width
// × old x. Portrait with the window {0.2, 0.1, 0.8, 0.9} gives camera x = 0.2 + 0.6 y and camera y
// = 0.9 − 0.8 x.
View View::cropped(const Box& w) const {
  return {w.width() * m_a,  w.width() * m_b,          w.height() * m_c,
          w.height() * m_d, w.left + w.width() * m_e, w.top + w.height() * m_f};
}

// Puts 1 − x in place of the model's x, which negates the x factors and moves them into the
// offsets. It acts on the model side and `cropped` on the camera side, so the two can be applied
// in either order.
View View::mirrored() const { return {-m_a, m_b, -m_c, m_d, m_a + m_e, m_c + m_f}; }

// Solves the mapping backwards, so the determinant must not be 0; a window without width or height
// would make it so. Two opposite corners are enough because the turns are right angles, but a turn
// or mirror can swap them, hence the min and max. In portrait {0.1, 0.2, 0.3, 0.6} gives x from
// 0.8 and 0.4, y from 0.1 and 0.3: {0.4, 0.1, 0.8, 0.3}.
Box View::toModel(const Box& camera) const {
  const float det = m_a * m_d - m_b * m_c;
  const auto modelX = [&](float x, float y) { return (m_d * (x - m_e) - m_b * (y - m_f)) / det; };
  const auto modelY = [&](float x, float y) { return (-m_c * (x - m_e) + m_a * (y - m_f)) / det; };
  const float x0 = modelX(camera.left, camera.top), x1 = modelX(camera.right, camera.bottom);
  const float y0 = modelY(camera.left, camera.top), y1 = modelY(camera.right, camera.bottom);
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

Box View::toCamera(const Box& model) const {
  const float x0 = cameraX(model.left, model.top), x1 = cameraX(model.right, model.bottom);
  const float y0 = cameraY(model.left, model.top), y1 = cameraY(model.right, model.bottom);
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

Box normalised(const Box& p, int width, int height) {
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  return {p.left / w, p.top / h, p.right / w, p.bottom / h};
}

Box inPixels(const Box& p, int width, int height) {
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  return {p.left * w, p.top * h, p.right * w, p.bottom * h};
}

std::vector<std::uint8_t> modelInput(const render::Texture& picture, const View& view, int size) {
  const render::BilinearSampler sampler(picture);
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
  const float step = 1.0f / static_cast<float>(size);
  for (int row = 0; row < size; ++row) {
    // The half step aims at pixel centres: at size 4 they lie at 0.125, 0.375, 0.625 and 0.875.
    const float y = (static_cast<float>(row) + 0.5f) * step;
    for (int column = 0; column < size; ++column) {
      const float x = (static_cast<float>(column) + 0.5f) * step;
      // Texture coordinates run up from the bottom.
      const render::Color32 c = sampler.sample(view.cameraX(x, y), 1 - view.cameraY(x, y));
      out.insert(out.end(), {c.r, c.g, c.b});
    }
  }
  return out;
}

engine::ScreenOrientation frameOrientation(const TruthFrame& frame, engine::ScreenOrientation fallback) {
  return frame.orientation.value_or(fallback);
}

Sample makeSample(const TruthFrame& frame, const render::Texture& picture, int size, const Augmentation& augmentation,
                  std::mt19937& random) {
  // The cast below relies on the four orientations having the values 1 to 4. The draw happens only
  // when no orientation is fixed, even with `enabled` off.
  std::uniform_int_distribution<int> anyOrientation(1, 4);
  const engine::ScreenOrientation orientation = augmentation.orientation
                                                    ? frameOrientation(frame, *augmentation.orientation)
                                                    : static_cast<engine::ScreenOrientation>(anyOrientation(random));
  View view = View::forOrientation(orientation);
  std::bernoulli_distribution half(0.5), mostly(0.75);
  if (augmentation.enabled) {
    if (mostly(random)) view = view.cropped(cropWindow(random));
    if (half(random)) view = view.mirrored();
  }
  Sample sample;
  sample.pixels = modelInput(picture, view, size);
  if (augmentation.enabled) jitterColours(sample.pixels, random);

  // A car wholly hidden behind something leaves a picture without a car.
  if (frame.carBox && frame.carVisible > 0) {
    // The view already holds the crop and mirror, so the box follows the pixels and may reach
    // outside 0 to 1.
    const Box whole = view.toModel(normalised(*frame.carBox, picture.width(), picture.height()));
    const Box shown = clippedToUnit(whole);
    // A car the crop cuts in half, or one mostly hidden, teaches nothing either way.
    const bool learnable = frame.carVisible >= kMinLearnedVisibility && shown.area() >= 0.5f * whole.area();
    // At most one of the two is set, and always to the clipped box. A car of 0.2 × 0.1 of which
    // the crop leaves 0.08 × 0.1 keeps 0.008 of 0.02, less than half, and goes to `ignore`. With
    // nothing left in view neither is set and the sample counts as background.
    if (shown.area() > 0) (learnable ? sample.car : sample.ignore) = shown;
  }
  return sample;
}

}  // namespace wreckroom::training
