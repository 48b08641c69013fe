/*
 * Adds the `sim` command and its two subcommands, which turn a loaded room into numbered pictures
 * plus one text record per frame. Parsing fills a shared argument struct, and the subcommand's
 * callback then runs `flick` or `render` inside `reported`, which turns exceptions into an error
 * line and an exit code. Both workers attach a `Camera` to the room, move the room to a frame's
 * time, and only then take pictures and write the record, so that files and numbers describe the
 * same instant. The room has to outlive the `Camera`, which holds a reference to it.
 */
#include "app/commands/sim_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/render/GlContext.h"
#include "platform/render/Png.h"
#include "platform/sim/Room.h"
#include "platform/sim/RoomRenderer.h"
#include "platform/sim/ShotScript.h"

namespace commands {

namespace {

// A double, so that `frame / kFrameRate` is not an integer division: frame 45 is at 1.5 s, not 1
// s.
constexpr double kFrameRate = 30;
// A car still rolling after this long is reported, not waited for.
constexpr double kLongestRoll = 60;
constexpr int kDepthWidth = 160, kDepthHeight = 90;
// Long renders say how far they are once a second of footage.
constexpr int kProgressEvery = 30;

// Options left out keep these defaults; `room` and `out` are required by the parser.
struct FlickArgs {
  std::string room;
  std::uint64_t seed = 1;
  float speed = 1;
  float heading = 0;
  std::string out;
};

// The parser holds `frames` to 1 to 1000000 and `effects` to its two words, so `render` needs to
// test only for "varied".
struct RenderArgs {
  std::string room;
  std::uint64_t seed = 1;
  int frames = 1;
  std::string effects = "none";
  std::string out;
};

// Keeps trailing zeros, unlike `rounded`: fixed(1.5, 4) gives 1.5000.
std::string fixed(double v, int decimals) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(decimals) << v;
  return s.str();
}

// A value rounded for a record line, so that it prints short.
double rounded(double v, int decimals) {
  // For 1.23456 and 4 decimals: times 10000 is 12345.6, which rounds to 12346 and gives 1.2346.
  const double scale = std::pow(10.0, decimals);
  return std::round(v * scale) / scale;
}

// Six digits with leading zeros make the names sort in frame order: frame 7 becomes
// frame_000007.png. The largest frame count allowed, 1000000, ends at index 999999 and still fits.
std::string numbered(const char* prefix, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "%s_%06d.png", prefix, frame);
  return name;
}

// The camera's pictures of a room, as the phone delivers them, saved as PNG files.
class Camera {
 public:
  // The room keeps a pointer to `m_pictures`, a member of this object, which is why the class
  // cannot be copied and why the destructor takes the pointer back before the members go.
  explicit Camera(sim::Room& room) : m_room(room), m_pictures(m_renderer) { room.setFrameSource(&m_pictures); }
  ~Camera() { m_room.setFrameSource(nullptr); }
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  sim::RoomRenderer& pictures() { return m_pictures; }

  // The picture the camera takes now, top row first in the file as the camera delivers it (its
  // alpha is always opaque, so the file keeps colour only).
  void savePicture(const std::filesystem::path& file) {
    const sim::CameraIntrinsics& camera = m_room.cameraIntrinsics();
    const auto width = static_cast<std::size_t>(camera.width);
    // Four bytes a pixel, sized before the call because the room writes into this buffer. Later
    // frames of the same size reuse the memory.
    m_rgba.resize(width * static_cast<std::size_t>(camera.height) * 4);
    m_room.drawCameraImage(m_room.cameraPose(), m_rgba);
    // Made on the first picture and kept for the rest, so the room's camera size must stay the
    // same for this object's lifetime.
    if (!m_image)
      m_image = std::make_unique<render::Texture2D>(camera.width, camera.height, render::TextureFormat::RGB24);
    // CPU images are bottom row first.
    std::uint8_t* rgb = m_image->rawTextureData().data();
    // Turns the rows over and drops the fourth byte of each pixel: with 480 rows, row 0 of the
    // camera's picture goes to row 479 of the image and row 479 to row 0.
    for (int y = 0; y < camera.height; ++y) {
      const std::uint8_t* from = &m_rgba[static_cast<std::size_t>(y) * width * 4];
      std::uint8_t* to = rgb + static_cast<std::size_t>(camera.height - 1 - y) * width * 3;
      for (std::size_t x = 0; x < width; ++x, from += 4, to += 3) to[0] = from[0], to[1] = from[1], to[2] = from[2];
    }
    render::savePng(*m_image, file, render::PngCompression::Fast);
  }

  // Environment depth now, in millimetres (0: nothing within reach).
  void saveDepth(const std::filesystem::path& file) {
    // The depth picture comes from the same pose as the colour picture, with the intrinsics
    // rescaled to the smaller size.
    const sim::CameraIntrinsics depthCamera = m_room.cameraIntrinsics().resized(kDepthWidth, kDepthHeight);
    m_depth.resize(static_cast<std::size_t>(kDepthWidth * kDepthHeight));
    m_room.depthImage(m_room.cameraPose(), depthCamera, m_depth);
    m_millimetres.resize(m_depth.size());
    // The clamp has to come before the narrowing to 16 bits: 1.234 m is stored as 1234, and 70 m
    // as 65535, where a bare cast would wrap 70000 round to 4464.
    for (std::size_t i = 0; i < m_depth.size(); ++i)
      m_millimetres[i] = static_cast<std::uint16_t>(std::clamp(std::lround(m_depth[i] * 1000), 0L, 65535L));
    render::saveGrey16Png(m_millimetres, kDepthWidth, kDepthHeight, file);
  }

 private:
  sim::Room& m_room;
  // The order of these members matters. They are built from top to bottom and destroyed in
  // reverse, so the GL context is there before the renderer and the pictures and goes after them.
  render::HeadlessGlContext m_context;
  render::Renderer m_renderer;
  sim::RoomRenderer m_pictures;
  // The buffers below are kept between frames to save allocating them again for each picture.
  std::vector<std::uint8_t> m_rgba;
  std::unique_ptr<render::Texture2D> m_image;
  std::vector<float> m_depth;
  std::vector<std::uint16_t> m_millimetres;
};

// One row of trajectory.csv.
std::string row(int frame, double time, const sim::Room& room) {
  const sim::Pose car = room.carPose();
  const sim::CarView view = room.carView(room.cameraPose(), room.cameraIntrinsics());
  std::string line = std::to_string(frame) + "," + fixed(time, 4) + "," + fixed(car.position.x, 4) + "," +
                     fixed(car.position.y, 4) + "," + fixed(car.position.z, 4) + "," +
                     fixed(sim::headingOf(car.forward()), 2) + "," + fixed(room.carVelocity().length(), 4) + ",";
  // Without a box the three commas still leave four empty cells, so `car_visible` stays in its
  // column.
  if (view.box) {
    line += fixed(view.box->left, 1) + "," + fixed(view.box->top, 1) + "," + fixed(view.box->right, 1) + "," +
            fixed(view.box->bottom, 1);
  } else {
    line += ",,,";
  }
  return line + "," + fixed(view.visibleShare, 3);
}

// The car keeps its start position but is turned to the asked heading before frame 0, so that
// frame already shows it facing the way it will go. Throws when a file cannot be written or the
// car rolls too long.
void flick(const FlickArgs& args, const std::filesystem::path& assetsDir, std::ostream& out) {
  auto room = sim::Room::load(assetsDir, args.room, args.seed);
  const sim::Pose start = room->carStartPose();
  const engine::Quat facing = sim::yawRotation(args.heading);
  room->placeCar({start.position, facing});
  Camera camera(*room);

  const std::filesystem::path dir(args.out);
  std::filesystem::create_directories(dir);
  const std::filesystem::path csvPath = dir / "trajectory.csv";
  std::ofstream csv(csvPath);
  if (!csv) throw std::runtime_error("cannot write " + csvPath.string());
  csv << "frame,time,x,y,z,heading,speed,car_box_left,car_box_top,car_box_right,car_box_bottom,car_visible\n";
  // Frame 0 is recorded before the flick and shows the car still standing.
  csv << row(0, 0, *room) << "\n";
  camera.savePicture(dir / numbered("frame", 0));

  room->flick(facing * engine::Vec3::forward(), args.speed);
  double travelled = 0;
  engine::Vec3 last = room->carPose().position;
  int frame = 0;
  // The test on `frame` makes at least one step happen before the resting state is asked for.
  while (frame == 0 || !room->carAtRest()) {
    // 60 s at 30 frames a second is 1800: the run fails if the car still moves once frame 1800 is
    // written.
    if (frame >= kLongestRoll * kFrameRate)
      throw std::runtime_error("the car was still moving after " + fixed(kLongestRoll, 0) + " s");
    ++frame;
    // The time is worked out from the frame number rather than added up, so rounding errors do not
    // build up over a long roll.
    room->advanceTo(frame / kFrameRate);
    const engine::Vec3 now = room->carPose().position;
    // Sums the straight steps between frames, so a bounce or a curve counts here, while the
    // summary's distance from the start is a single straight line.
    travelled += distance(now, last);
    last = now;
    csv << row(frame, room->time(), *room) << "\n";
    camera.savePicture(dir / numbered("frame", frame));
  }
  // Closing flushes what is still buffered, so the check after it also catches a write that fails
  // late, such as on a full disk.
  csv.close();
  if (!csv) throw std::runtime_error("cannot write " + csvPath.string());

  const engine::Vec3 rest = room->carPose().position;
  out << "The car travelled " << fixed(travelled, 3) << " m in " << fixed(room->time(), 2) << " s and came to rest at ("
      << fixed(rest.x, 3) << ", " << fixed(rest.z, 3) << "), " << fixed(distance(rest, start.position), 3)
      << " m from its start; " << frame + 1 << " frames in " << csvPath.string() << "\n";
}

// The braces with three numbers make a JSON array, [x, y, z].
nlohmann::ordered_json vec3(engine::Vec3 v) { return {rounded(v.x, 4), rounded(v.y, 4), rounded(v.z, 4)}; }

// One line of truth.jsonl: what the picture and the depth of a frame show.
nlohmann::ordered_json truthOf(int frame, const sim::Room& room) {
  // Reads the room without moving it, so it must be called after the step to this frame and before
  // the next one.
  const sim::Pose phone = room.cameraPose(), car = room.carPose();
  const sim::CarView view = room.carView(phone, room.cameraIntrinsics());
  nlohmann::ordered_json line;
  line["frame"] = frame;
  line["time"] = rounded(room.time(), 4);
  line["file"] = numbered("frame", frame);
  line["depth_file"] = numbered("depth", frame);
  // The key is written either way, with null for a car out of view, so that every line has the
  // same fields.
  if (view.box)
    line["car_box"] = {rounded(view.box->left, 2), rounded(view.box->top, 2), rounded(view.box->right, 2),
                       rounded(view.box->bottom, 2)};
  else
    line["car_box"] = nullptr;
  line["car_visible"] = rounded(view.visibleShare, 3);
  line["car_position"] = vec3(car.position);
  line["car_heading"] = rounded(sim::headingOf(car.forward()), 2);
  line["car_distance"] = rounded(distance(phone.position, car.position), 4);
  const engine::Quat q = phone.rotation;
  // Pairs that start with a string become an object here, while the four bare numbers of the
  // rotation become an array.
  line["phone_pose"] = {{"position", vec3(phone.position)},
                        {"rotation", {rounded(q.x, 6), rounded(q.y, 6), rounded(q.z, 6), rounded(q.w, 6)}}};
  return line;
}

// The room and the shot script take the same seed. For each frame the script moves the room first,
// then the effects are set, then the files are written.
void render(const RenderArgs& args, const std::filesystem::path& assetsDir, std::ostream& out, std::ostream& err) {
  auto room = sim::Room::load(assetsDir, args.room, args.seed);
  Camera camera(*room);
  sim::ShotScript script(args.seed);

  const std::filesystem::path dir(args.out);
  std::filesystem::create_directories(dir);
  const std::filesystem::path truthPath = dir / "truth.jsonl";
  std::ofstream truth(truthPath);
  if (!truth) throw std::runtime_error("cannot write " + truthPath.string());

  int carInView = 0;
  // The phone's pose one frame earlier, from which the picture's motion is worked out.
  sim::Pose previous;
  for (int frame = 0; frame < args.frames; ++frame) {
    script.advance(*room, frame / kFrameRate);
    const sim::Pose phone = room->cameraPose();
    if (args.effects == "varied") {
      // The distance is kept at 0.2 m or more, so the motion is never worked out for a point
      // almost at the lens.
      const float ahead = std::max(0.2f, distance(phone.position, room->carPose().position));
      // Frame 0 has no earlier pose to compare with, so its motion is zero.
      const engine::Vec2 motion =
          frame > 0 ? sim::pictureMotion(previous, phone, room->cameraIntrinsics(), ahead) : engine::Vec2{};
      // Has to come before `savePicture`, or the picture would be drawn with the previous frame's
      // effects.
      camera.pictures().setEffects(
          sim::variedCameraEffects(args.seed, static_cast<std::uint64_t>(frame), motion, 1 / kFrameRate));
    }
    previous = phone;
    camera.savePicture(dir / numbered("frame", frame));
    camera.saveDepth(dir / numbered("depth", frame));
    const nlohmann::ordered_json line = truthOf(frame, *room);
    if (!line["car_box"].is_null()) ++carInView;
    truth << line.dump() << "\n";
    // With 70 frames this reports at 30, 60 and 70; a render of 30 frames or fewer reports
    // nothing.
    if (args.frames > kProgressEvery && ((frame + 1) % kProgressEvery == 0 || frame + 1 == args.frames))
      err << "wreckroom sim render: " << frame + 1 << " of " << args.frames << " frames\n" << std::flush;
  }
  truth.close();
  if (!truth) throw std::runtime_error("cannot write " + truthPath.string());
  out << "Rendered " << args.frames << " frames of " << args.room << " (seed " << args.seed << "): the car in view in "
      << carInView << ", flicked " << script.flicks() << " times; " << truthPath.string() << "\n";
}

// Runs a subcommand's work; a failure is one line on `err` and exit code 1.
template <class Work>
void reported(const char* command, std::ostream& err, Work&& work) {
  // `CLI::RuntimeError` carries the exit code out through the parser, so the message has to be
  // printed here first.
  try {
    work();
  } catch (const std::exception& e) {
    err << "wreckroom sim " << command << ": " << e.what() << "\n";
    throw CLI::RuntimeError(1);
  }
}

}  // namespace

// The callbacks copy the shared argument pointers and `assetsDir`, which keeps them alive after
// this function returns; the two streams are held by reference.
void registerSimCommand(CLI::App& app, std::function<std::filesystem::path()> assetsDir, std::ostream& out,
                        std::ostream& err) {
  CLI::App* sim = app.add_subcommand("sim", "The simulated room: the real world the phone sees");
  // Exactly one subcommand must be named; `sim` alone is a parse error.
  sim->require_subcommand(1);

  auto flickArgs = std::make_shared<FlickArgs>();
  CLI::App* flickCommand = sim->add_subcommand("flick", "Flick the toy car once and follow it until it rests");
  flickCommand->add_option("--room", flickArgs->room, "Room name (assets/rooms/NAME.json)")->required();
  flickCommand->add_option("--seed", flickArgs->seed, "Seed of the hand's tremor and flick");
  flickCommand->add_option("--speed", flickArgs->speed, "Speed of the flick in metres a second")
      ->check(CLI::Range(0.01f, 5.0f));
  flickCommand->add_option("--heading", flickArgs->heading, "Direction of the flick in degrees (0: +Z, 90: +X)");
  flickCommand->add_option("--out", flickArgs->out, "Folder for trajectory.csv and the frames (created when needed)")
      ->required();
  // `assetsDir()` is called inside `reported`, so a failure to find the folder is printed like the
  // others.
  flickCommand->callback([=, &out, &err] { reported("flick", err, [&] { flick(*flickArgs, assetsDir(), out); }); });

  auto renderArgs = std::make_shared<RenderArgs>();
  CLI::App* renderCommand =
      sim->add_subcommand("render", "Camera frames, depth and ground truth of a player watching the car");
  renderCommand->add_option("--room", renderArgs->room, "Room name (assets/rooms/NAME.json)")->required();
  renderCommand->add_option("--seed", renderArgs->seed, "Seed of the phone's moves, the flicks and the tremor");
  // The upper limit keeps frame numbers within the six digits of the file names.
  renderCommand->add_option("--frames", renderArgs->frames, "Camera frames to render (30 a second)")
      ->check(CLI::Range(1, 1000000));
  renderCommand
      ->add_option("--effects", renderArgs->effects,
                   "none: pictures as the game's camera gives them; varied: exposure, noise and motion blur "
                   "varied per frame from the seed")
      ->check(CLI::IsMember({"none", "varied"}));
  renderCommand->add_option("--out", renderArgs->out, "Folder for the frames and truth.jsonl (created when needed)")
      ->required();
  renderCommand->callback(
      [=, &out, &err] { reported("render", err, [&] { render(*renderArgs, assetsDir(), out, err); }); });
}

}  // namespace commands
