/*
 * Paints random scenes of a toy car on a cluttered floor and writes them as a data set that
 * `readDataSet` can read. For each frame `writeSyntheticSet` makes a `Canvas` and a `Painter` that
 * draws on it, from the back forward: floor, clutter, car, cover, then blur and noise over
 * everything. Later paint replaces earlier paint, so this order decides what hides what, and the
 * truth line is worked out from the boxes the painter returns. Colours stay floats, free to leave
 * 0 to 255, until `Canvas::save` rounds and clamps them.
 */
#include "training/SyntheticSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/render/Png.h"
#include "training/DetectorData.h"

namespace wreckroom::training {
namespace {

using Colour = std::array<float, 3>;

// Row 0 is the top here, as in the truth boxes; only `save` turns the rows over. `at` does not
// check its bounds, while `paint` clips, so shapes may hang over the edge.
class Canvas {
 public:
  Canvas(int width, int height) : m_width(width), m_height(height), m_rgb(static_cast<std::size_t>(width * height)) {}

  int width() const { return m_width; }
  int height() const { return m_height; }
  Colour& at(int x, int y) { return m_rgb[static_cast<std::size_t>(y * m_width + x)]; }

  // Paints where `inside(x, y)` holds, over the clipped bounds.
  template <class Inside, class Paint>
  void paint(int x0, int y0, int x1, int y1, Inside inside, Paint colour) {
    // The upper bounds are exclusive, which is why callers pass int(...) + 1. Shapes are tested at
    // pixel centres, hence the added 0.5.
    for (int y = std::max(y0, 0); y < std::min(y1, m_height); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, m_width); ++x)
        if (inside(x + 0.5f, y + 0.5f)) at(x, y) = colour(x + 0.5f, y + 0.5f);
  }

  void save(const std::filesystem::path& file) const {
    render::Texture2D image(m_width, m_height, render::TextureFormat::RGB24);
    std::span<std::uint8_t> bytes = image.rawTextureData();
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x)
        for (std::size_t k = 0; k < 3; ++k)  // the image is stored bottom row first
          bytes[static_cast<std::size_t>(((m_height - 1 - y) * m_width + x) * 3) + k] = static_cast<std::uint8_t>(
              std::clamp(std::lround(m_rgb[static_cast<std::size_t>(y * m_width + x)][k]), 0L, 255L));
    render::savePng(image, file);
  }

  // A box blur along x or y, as a quick shake of the phone leaves.
  void blur(int length, bool alongX) {
    // Reads from a copy, as pixels already blurred would otherwise feed into their neighbours.
    // `length` must be at least 1. An even length leans to one side: 4 covers offsets −2 to 1,
    // while 5 covers −2 to 2.
    const std::vector<Colour> source = m_rgb;
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x) {
        Colour sum{};
        for (int k = 0; k < length; ++k) {
          // Past the edge the border pixel is repeated, so there are always `length` values to
          // divide by and the borders do not darken.
          const int sx = alongX ? std::clamp(x + k - length / 2, 0, m_width - 1) : x;
          const int sy = alongX ? y : std::clamp(y + k - length / 2, 0, m_height - 1);
          const Colour& c = source[static_cast<std::size_t>(sy * m_width + sx)];
          for (std::size_t i = 0; i < 3; ++i) sum[i] += c[i];
        }
        for (std::size_t i = 0; i < 3; ++i) at(x, y)[i] = sum[i] / static_cast<float>(length);
      }
  }

 private:
  int m_width, m_height;
  std::vector<Colour> m_rgb;
};

// Keeps a reference to the canvas, which must outlive it. The draws share one generator, so a new
// draw anywhere changes the rest of that frame.
class Painter {
 public:
  Painter(Canvas& canvas, unsigned seed) : m_canvas(canvas), m_random(seed) {}

  float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_random); }
  bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }

  // Planks, tiles or a speckled carpet, lit unevenly.
  void floor() {
    // Assigns every pixel, so it must run before anything else is painted. The pattern lives in
    // coordinates u and v turned by `angle`: kind 0 has dark lines across v and a grain whose
    // phase shifts from plank to plank, kind 1 has bright lines both ways, and kind 2 has only the
    // stronger speckle.
    const Colour base{uniform(60, 200), uniform(50, 180), uniform(40, 160)};
    const int kind = std::uniform_int_distribution<int>(0, 2)(m_random);
    const float period = uniform(20, 90), angle = uniform(0, 3.1416f);
    const float ca = std::cos(angle), sa = std::sin(angle);
    const float lightX = uniform(0, w()), lightY = uniform(0, h()), fall = uniform(300, 1200);
    std::normal_distribution<float> speckle(0, kind == 2 ? 14.0f : 5.0f);
    for (int y = 0; y < m_canvas.height(); ++y)
      for (int x = 0; x < m_canvas.width(); ++x) {
        const float u = x * ca + y * sa, v = -x * sa + y * ca;
        float pattern = 0;
        if (kind == 0)
          pattern = std::fmod(std::abs(v), period) < 2 ? -40 : 8 * std::sin(u / 7 + std::floor(v / period));
        if (kind == 1) pattern = (std::fmod(std::abs(u), period) < 2 || std::fmod(std::abs(v), period) < 2) ? 50 : 0;
        // Brightest at the light's spot, with 1.15, and falling with distance: at `fall` 300 the
        // lower limit of 0.4 is reached 225 pixels away.
        const float light = 1.15f - std::hypot(x - lightX, y - lightY) / fall;
        Colour& c = m_canvas.at(x, y);
        for (std::size_t k = 0; k < 3; ++k) c[k] = (base[k] + pattern + speckle(m_random)) * std::max(light, 0.4f);
      }
  }

  // Clutter: boxes and balls, some of them bluish.
  void distractor() {
    // The bluish range overlaps the car's body colours, so blue alone does not tell a car from
    // clutter.
    const bool bluish = chance(0.5);
    const Colour c = bluish ? Colour{uniform(20, 140), uniform(60, 200), uniform(150, 255)}
                            : Colour{uniform(20, 250), uniform(20, 250), uniform(20, 250)};
    // Both radii scale with the picture's width, so shapes keep their proportions at other sizes;
    // 8 to 90 are pixels at 640 wide.
    const float cx = uniform(0, w()), cy = uniform(0, h()), rx = uniform(8, 90) * w() / 640,
                ry = uniform(8, 90) * w() / 640;
    if (chance(0.5)) {
      m_canvas.paint(
          int(cx - rx), int(cy - ry), int(cx + rx) + 1, int(cy + ry) + 1,
          [&](float x, float y) { return std::pow((x - cx) / rx, 2.0f) + std::pow((y - cy) / ry, 2.0f) <= 1; },
          [&](float x, float) { return shaded(c, 1.1f - 0.3f * (x - cx + rx) / (2 * rx)); });
    } else {
      m_canvas.paint(
          int(cx - rx), int(cy - ry), int(cx + rx) + 1, int(cy + ry) + 1, [](float, float) { return true; },
          [&](float, float y) { return shaded(c, 1.0f - 0.2f * (y - cy + ry) / (2 * ry)); });
    }
  }

  // A toy car as a phone held in portrait shows it: its length along the picture's rows, its
  // roof to the left, its wheels to the right. Returns its whole box in pixels (unclipped).
  Box car() {
    // Drawn evenly in the logarithm, so each doubling of size is equally likely: half the cars are
    // shorter than about 64 pixels at 640 wide, where an even draw would put the middle at 138.
    const float length = std::exp(uniform(std::log(16.0f), std::log(260.0f))) * w() / 640;
    const float height = length * uniform(0.45f, 1.0f);
    // The centre may lie up to a tenth of the car's side outside the picture. In a 640 × 480
    // picture 0.4 of that side still reaches in.
    const float cx = uniform(-0.1f * height, w() + 0.1f * height), cy = uniform(-0.1f * length, h() + 0.1f * length);
    const Box box{cx - height / 2, cy - length / 2, cx + height / 2, cy + length / 2};
    const Colour body{uniform(10, 60), uniform(40, 110), uniform(150, 235)};
    // For a car 200 long and 100 high the wheel radius is 22, the body stops 17.6 short of the
    // box's right side and the corner radius is 20. The wheels fill that gap and just touch the
    // side, so the box holds body and wheels tightly.
    const float wheel = std::min(height, length) * 0.22f;
    const float bodyRight = box.right - wheel * 0.8f;
    const float corner = std::min(height, length) * 0.2f;
    const auto inBody = [&](float x, float y) {
      // How far the point lies beyond the inner rectangle that is left when the corner radius is
      // taken off each side. Only near a corner are both above 0, and there the circle test rounds
      // it off.
      const float dx = std::max({box.left + corner - x, x - (bodyRight - corner), 0.0f});
      const float dy = std::max({box.top + corner - y, y - (box.bottom - corner), 0.0f});
      return x >= box.left && x <= bodyRight && y >= box.top && y <= box.bottom && dx * dx + dy * dy <= corner * corner;
    };
    const float windowRight = box.left + (bodyRight - box.left) * 0.45f;
    m_canvas.paint(int(box.left), int(box.top), int(box.right) + 1, int(box.bottom) + 1, inBody, [&](float x, float y) {
      const bool window = x < windowRight && x > box.left + corner * 0.5f && std::abs(y - cy) < length * 0.3f;
      const float light = 1.25f - 0.5f * (x - box.left) / (box.width() + 1);
      return window ? Colour{150, 180, 215} : shaded(body, light);
    });
    // The radius is at most 0.22 of the length, so wheels centred that far from the ends stay
    // within the box.
    for (const float wy : {box.top + length * 0.22f, box.bottom - length * 0.22f}) {
      const float wx = box.right - wheel;
      m_canvas.paint(
          int(wx - wheel), int(wy - wheel), int(wx + wheel) + 1, int(wy + wheel) + 1,
          [&](float x, float y) { return std::hypot(x - wx, y - wy) <= wheel; },
          [&](float x, float y) {
            return std::hypot(x - wx, y - wy) < wheel * 0.4f ? Colour{120, 120, 125} : Colour{25, 25, 28};
          });
    }
    return box;
  }

  // A box of clutter over part of the car; returns it.
  Box occluder(const Box& car) {
    // The cover's centre falls inside the car's box and its sides are at most 0.8 of the car's, so
    // it hides no more than 0.64 of that box.
    const float w = uniform(0.3f, 0.8f) * car.width(), h = uniform(0.3f, 0.8f) * car.height();
    const float x = uniform(car.left - w / 2, car.right - w / 2), y = uniform(car.top - h / 2, car.bottom - h / 2);
    const Colour c{uniform(60, 230), uniform(40, 200), uniform(20, 120)};
    m_canvas.paint(
        int(x), int(y), int(x + w) + 1, int(y + h) + 1, [](float, float) { return true; },
        [&](float, float) { return c; });
    return {x, y, x + w, y + h};
  }

  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

  void noise() {
    std::normal_distribution<float> n(0, uniform(1, 6));
    for (int y = 0; y < m_canvas.height(); ++y)
      for (int x = 0; x < m_canvas.width(); ++x)
        for (float& v : m_canvas.at(x, y)) v += n(m_random);
  }

 private:
  float w() const { return static_cast<float>(m_canvas.width()); }
  float h() const { return static_cast<float>(m_canvas.height()); }
  static Colour shaded(const Colour& c, float light) { return {c[0] * light, c[1] * light, c[2] * light}; }

  Canvas& m_canvas;
  std::mt19937 m_random;
};

// Boxes that do not meet give negative sides, so read the result through `area`, which turns them
// into 0.
Box overlap(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

}  // namespace

void writeSyntheticSet(const std::filesystem::path& folder, const SyntheticSetOptions& options) {
  std::filesystem::create_directories(folder);
  std::ofstream truth(folder / "truth.jsonl");
  const Box picture{0, 0, static_cast<float>(options.width), static_cast<float>(options.height)};
  for (int frame = 0; frame < options.frames; ++frame) {
    Canvas canvas(options.width, options.height);
    // Each frame has its own seed, so its picture does not depend on how many frames come before
    // it. Neighbouring values of `options.seed` share no frame seeds until a set exceeds 100003
    // frames.
    Painter painter(canvas, options.seed * 100003u + static_cast<unsigned>(frame));
    painter.floor();
    // Clutter goes in before the car and cannot hide it, so only the cover counts as hiding.
    for (int i = painter.between(0, 4); i > 0; --i) painter.distractor();

    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", frame);
    // Without an `orientation` key these frames take the caller's default in `frameOrientation`.
    nlohmann::json line{{"frame", frame},       {"file", name},       {"depth_file", nullptr},
                        {"car_box", nullptr},   {"car_visible", 0.0}, {"car_position", nullptr},
                        {"phone_pose", nullptr}};
    if (painter.chance(0.8)) {
      const Box car = painter.car();
      const Box shown = overlap(car, picture);
      // The visible share of the car's box: inside the picture and not under the cover.
      float hidden = 0;
      // Only the cover's part inside the picture counts, or area beyond the edge would be taken
      // off twice.
      if (painter.chance(0.2)) hidden = overlap(painter.occluder(car), shown).area();
      if (shown.area() > 0) {
        line["car_box"] = {shown.left, shown.top, shown.right, shown.bottom};
        // Measured against the whole car: a box of 5000 pixels with 2500 in the picture and 500 of
        // those covered gives 0.4. `car_box` is cut at the picture's edge but not by the cover.
        line["car_visible"] = (shown.area() - hidden) / car.area();
      }
      line["car_position"] = {car.centreX(), 0.0, car.centreY()};
    }
    if (painter.chance(0.3)) canvas.blur(painter.between(2, 6), painter.chance(0.5));
    // Comes after the blur, which would otherwise average the noise away.
    painter.noise();
    canvas.save(folder / name);
    truth << line.dump() << '\n';
  }
  // The stream stays failed after a bad open or write, so one check after the loop is enough to
  // report it.
  if (!truth) throw std::runtime_error("cannot write " + (folder / "truth.jsonl").string());
}

}  // namespace wreckroom::training
