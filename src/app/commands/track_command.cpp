/*
 * Adds the `track` command, which flicks the car once and compares what the game's tracking makes
 * of it with the truth. `TrackingRun` yields one `TrackedFrame` at a time, and `record` turns each
 * into a CSV row, an annotated picture and, when there is an estimate, an entry in the error
 * lists. The lists are reduced to a median and a 95th percentile for the summary once the run
 * ends. Each frame has to be recorded before the next is asked for, because its picture is fetched
 * from the run itself.
 */
#include "app/commands/track_command.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/tracking/TrackingRun.h"
#include "platform/engine/Files.h"
#include "platform/render/Png.h"
#include "platform/render/Texture.h"

namespace commands {

namespace {

namespace tr = wreckroom::tracking;

// A car still rolling after this long is not waited for.
constexpr int kLongestFrames = 20 * 30;
// Frames the car rests before the run ends: the stationary detector has time to tell.
constexpr int kRestFrames = 15;

// Filled by the parser and shared with the callback, which reads it once parsing is done.
struct TrackArgs {
  std::string room;
  std::uint64_t seed = 1;
  std::string out;
  std::string model;
};

std::string fixed(double v, int decimals) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(decimals) << v;
  return s.str();
}

// Drawing on an RGB picture stored bottom row first, in its own pixels (origin bottom-left).
class Annotator {
 public:
  // Keeps a reference and draws straight into the image, which must outlive this object.
  explicit Annotator(render::Texture2D& image) : m_image(image) {}

  void pixel(int x, int y, std::array<std::uint8_t, 3> c) {
    // Points outside the picture are dropped here, so the shapes below may run over its edges
    // without checks of their own.
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height()) return;
    std::uint8_t* p = m_image.rawTextureData().data() + (static_cast<std::size_t>(y) * m_image.width() + x) * 3;
    p[0] = c[0], p[1] = c[1], p[2] = c[2];
  }
  // `r` is left, bottom, width and height: {10, 20, 30, 40} draws edges at x 10 and 40 and at y 20
  // and 60, corners included.
  void rectangle(const std::array<float, 4>& r, std::array<std::uint8_t, 3> c) {
    const int x0 = static_cast<int>(r[0]), y0 = static_cast<int>(r[1]);
    const int x1 = static_cast<int>(r[0] + r[2]), y1 = static_cast<int>(r[1] + r[3]);
    for (int x = x0; x <= x1; ++x) pixel(x, y0, c), pixel(x, y1, c);
    for (int y = y0; y <= y1; ++y) pixel(x0, y, c), pixel(x1, y, c);
  }
  void cross(engine::Vec2 at, std::array<std::uint8_t, 3> c) {
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    // Each arm is 11 pixels long, centred on the point.
    for (int d = -5; d <= 5; ++d) pixel(x + d, y, c), pixel(x, y + d, c);
  }
  // Digits and "%" in a 3 x 5 pixel font, twice the size; (x, y) is the text's bottom-left.
  void text(const std::string& s, int x, int y, std::array<std::uint8_t, 3> c) {
    static constexpr std::array<std::uint16_t, 11> kGlyphs{
        // rows top first, 3 bits each
        0x7B6F, 0x2C97, 0x73E7, 0x72CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF, 0x4AA5};
    for (char ch : s) {
      // Digits map to glyphs 0 to 9 and the percent sign to 10. A character outside that range is
      // skipped and takes up no space.
      const int g = ch == '%' ? 10 : ch - '0';
      if (g < 0 || g > 10) continue;
      // The top-left dot of a glyph is bit 14 and the bottom-right one bit 0. Rows are stored top
      // first but y grows upwards, hence `4 - row`: the top row is drawn 8 pixels above the bottom
      // one.
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (kGlyphs[static_cast<std::size_t>(g)] >> (14 - row * 3 - col) & 1)
            for (int dy = 0; dy < 2; ++dy)
              for (int dx = 0; dx < 2; ++dx) pixel(x + col * 2 + dx, y + (4 - row) * 2 + dy, c);
      // Three columns of two pixels, and a gap of two.
      x += 8;
    }
  }

 private:
  render::Texture2D& m_image;
};

// Draws on an RGB copy, so the run's own picture stays unmarked. The source must have four bytes a
// pixel; rows need no turning because both images are stored the same way up.
void savePicture(const render::Texture2D& rgba, const tr::TrackedFrame& f, const std::filesystem::path& file) {
  render::Texture2D image(rgba.width(), rgba.height(), render::TextureFormat::RGB24);
  const std::span<const std::uint8_t> from = rgba.rawTextureData();
  const std::span<std::uint8_t> to = image.rawTextureData();
  for (std::size_t i = 0, j = 0; i + 3 < from.size(); i += 4, j += 3)
    to[j] = from[i], to[j + 1] = from[i + 1], to[j + 2] = from[i + 2];
  Annotator draw(image);
  if (f.box) {
    draw.rectangle(*f.box, {40, 255, 90});
    // The score is cut, not rounded: 0.876 prints as 87%. The text sits 3 pixels above the box's
    // top edge.
    draw.text(std::to_string(static_cast<int>(f.score * 100)) + "%", static_cast<int>((*f.box)[0]),
              static_cast<int>((*f.box)[1] + (*f.box)[3]) + 3, {40, 255, 90});
  }
  // The true point is drawn first, so where the crosses overlap the collider's red one stays
  // visible.
  if (f.truthPixel) draw.cross(*f.truthPixel, {255, 230, 0});
  if (f.colliderPixel) draw.cross(*f.colliderPixel, {255, 40, 40});
  render::savePng(image, file, render::PngCompression::Fast);
}

// The floor points are two-dimensional, and their `y` goes into the columns named z.
std::string csvRow(const tr::TrackedFrame& f) {
  std::string row = std::to_string(f.frame) + "," + fixed(f.time, 4) + "," + (f.detected ? "1" : "0") + "," +
                    fixed(f.score, 3) + "," + fixed(f.distance, 4) + "," + fixed(f.ideal.x, 4) + "," +
                    fixed(f.ideal.y, 4) + "," + fixed(f.truth.x, 4) + "," + fixed(f.truth.y, 4) + ",";
  // Relies on `idealError()` having a value whenever there is an estimate. Without one, the two
  // commas leave est_x, est_z and error empty and the later columns in place.
  if (f.estimate)
    row += fixed(f.estimate->x, 4) + "," + fixed(f.estimate->y, 4) + "," + fixed(*f.idealError(), 5);
  else
    row += ",,";
  return row + "," + (f.carStoppedTrue ? "1" : "0") + "," + (f.carStoppedEstimate ? "1" : "0");
}

// Opens the CSV before the run is set up, so a folder that cannot be written to fails early.
void track(const TrackArgs& args, const std::filesystem::path& assetsDir, const std::filesystem::path& dataDir,
           std::ostream& out) {
  const std::filesystem::path dir(args.out);
  std::filesystem::create_directories(dir);
  const std::filesystem::path csvPath = dir / "track.csv";
  std::ofstream csv(csvPath);
  if (!csv) throw std::runtime_error("cannot write " + csvPath.string());
  csv << "frame,time,detected,score,distance,ideal_x,ideal_z,true_x,true_z,est_x,est_z,error,car_stopped_true,"
         "car_stopped_est\n";

  tr::TrackingRun run({.assetsDir = assetsDir,
                       .persistentDataDir = dataDir,
                       .room = args.room,
                       .seed = args.seed,
                       .model = args.model,
                       .dropFrames = {}});
  // Filled together, and only for frames with an error value, so both lists have the same length
  // and describe the same frames.
  std::vector<double> toIdeal, toTruth;
  int detected = 0, frames = 0;
  auto record = [&](const tr::TrackedFrame& f) {
    ++frames;
    detected += f.detected ? 1 : 0;
    if (const auto e = f.idealError()) {
      toIdeal.push_back(*e);
      toTruth.push_back(*f.truthError());
    }
    csv << csvRow(f) << "\n";
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", f.frame);
    // The run may have no picture for a frame; its CSV row is written all the same.
    if (const render::Texture2D* picture = run.picture()) savePicture(*picture, f, dir / name);
  };
  // The flick itself returns the first frame. The loop then goes on until 15 frames of rest, and
  // stops at 600 frames in all (20 s) without an error, so the summary is still printed.
  record(run.flick());
  while (!run.restedFor(kRestFrames) && frames < kLongestFrames) record(run.next());
  // Closed before the check, so that a failure to write the last buffered rows is noticed too.
  csv.close();
  if (!csv) throw std::runtime_error("cannot write " + csvPath.string());

  // The spreads are fractions of the phone-to-car distance, printed as percentages: 0.0123 shows
  // as 1.23 %.
  const tr::Spread ideal = tr::spreadOf(toIdeal), truth = tr::spreadOf(toTruth);
  out << "Tracked " << frames << " frames of " << args.room << " (seed " << args.seed << "): the car detected in "
      << detected << ", the collider in " << ideal.count << "; collider to ideal point median "
      << fixed(ideal.median * 100, 2) << " %, 95th percentile " << fixed(ideal.p95 * 100, 2)
      << " % of the phone-to-car distance (to the true contact point " << fixed(truth.median * 100, 2) << " %, "
      << fixed(truth.p95 * 100, 2) << " %); " << csvPath.string() << "\n";
}

}  // namespace

// Only sets up the options; the tracking starts from the callback, which copies the argument
// pointer and both folder functions but refers to the caller's streams.
void registerTrackCommand(CLI::App& app, std::function<std::filesystem::path()> assetsDir,
                          std::function<std::filesystem::path()> persistentDataDir, std::ostream& out,
                          std::ostream& err) {
  auto args = std::make_shared<TrackArgs>();
  CLI::App* cmd = app.add_subcommand("track", "Flick the toy car once and follow it with the game's detector");
  cmd->add_option("--room", args->room, "Room name (assets/rooms/NAME.json)")->required();
  cmd->add_option("--seed", args->seed, "Seed of where the phone stands and of the flick");
  cmd->add_option("--out", args->out, "Folder for track.csv and the frames (created when needed)")->required();
  cmd->add_option("--model", args->model, "Detector model instead of the game scene's (absolute or under assets/)");
  // The folders are asked for inside the try block, so a failure there also ends as one line on
  // `err` and exit code 1.
  cmd->callback([=, &out, &err] {
    try {
      track(*args, assetsDir(), persistentDataDir(), out);
    } catch (const std::exception& e) {
      err << "wreckroom track: " << e.what() << "\n";
      throw CLI::RuntimeError(1);
    }
  });
}

}  // namespace commands
