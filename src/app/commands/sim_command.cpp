#include "app/commands/sim_command.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>

#include "platform/sim/Room.h"

namespace commands {

namespace {

constexpr double kFrameRate = 30;
// A car still rolling after this long is reported, not waited for.
constexpr double kLongestRoll = 60;

struct FlickArgs {
  std::string room;
  std::uint64_t seed = 1;
  float speed = 1;
  float heading = 0;
  std::string out;
};

std::string fixed(double v, int decimals) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(decimals) << v;
  return s.str();
}

// One row of trajectory.csv.
std::string row(int frame, double time, const sim::Room& room) {
  const sim::Pose car = room.carPose();
  const sim::CarView view = room.carView(room.cameraPose(), room.cameraIntrinsics());
  std::string line = std::to_string(frame) + "," + fixed(time, 4) + "," + fixed(car.position.x, 4) + "," +
                     fixed(car.position.y, 4) + "," + fixed(car.position.z, 4) + "," +
                     fixed(sim::headingOf(car.forward()), 2) + "," + fixed(room.carVelocity().length(), 4) + ",";
  if (view.box) {
    line += fixed(view.box->left, 1) + "," + fixed(view.box->top, 1) + "," + fixed(view.box->right, 1) + "," +
            fixed(view.box->bottom, 1);
  } else {
    line += ",,,";
  }
  return line + "," + fixed(view.visibleShare, 3);
}

void flick(const FlickArgs& args, const std::filesystem::path& assetsDir, std::ostream& out) {
  auto room = sim::Room::load(assetsDir, args.room, args.seed);
  const sim::Pose start = room->carStartPose();
  const engine::Quat facing = sim::yawRotation(args.heading);
  room->placeCar({start.position, facing});

  const std::filesystem::path dir(args.out);
  std::filesystem::create_directories(dir);
  const std::filesystem::path csvPath = dir / "trajectory.csv";
  std::ofstream csv(csvPath);
  if (!csv) throw std::runtime_error("cannot write " + csvPath.string());
  csv << "frame,time,x,y,z,heading,speed,car_box_left,car_box_top,car_box_right,car_box_bottom,car_visible\n";
  csv << row(0, 0, *room) << "\n";

  room->flick(facing * engine::Vec3::forward(), args.speed);
  double travelled = 0;
  engine::Vec3 last = room->carPose().position;
  int frame = 0;
  while (frame == 0 || !room->carAtRest()) {
    if (frame >= kLongestRoll * kFrameRate)
      throw std::runtime_error("the car was still moving after " + fixed(kLongestRoll, 0) + " s");
    ++frame;
    room->advanceTo(frame / kFrameRate);
    const engine::Vec3 now = room->carPose().position;
    travelled += distance(now, last);
    last = now;
    csv << row(frame, room->time(), *room) << "\n";
  }
  csv.close();
  if (!csv) throw std::runtime_error("cannot write " + csvPath.string());

  const engine::Vec3 rest = room->carPose().position;
  out << "The car travelled " << fixed(travelled, 3) << " m in " << fixed(room->time(), 2) << " s and came to rest at ("
      << fixed(rest.x, 3) << ", " << fixed(rest.z, 3) << "), " << fixed(distance(rest, start.position), 3)
      << " m from its start; " << frame + 1 << " frames in " << csvPath.string() << "\n";
}

}  // namespace

void registerSimCommand(CLI::App& app, std::function<std::filesystem::path()> assetsDir, std::ostream& out,
                        std::ostream& err) {
  CLI::App* sim = app.add_subcommand("sim", "The simulated room: the real world the phone sees");
  sim->require_subcommand(1);
  auto args = std::make_shared<FlickArgs>();
  CLI::App* flickCommand = sim->add_subcommand("flick", "Flick the toy car once and follow it until it rests");
  flickCommand->add_option("--room", args->room, "Room name (assets/rooms/NAME.json)")->required();
  flickCommand->add_option("--seed", args->seed, "Seed of the hand's tremor and flick");
  flickCommand->add_option("--speed", args->speed, "Speed of the flick in metres a second")->check(CLI::Range(0.01f, 5.0f));
  flickCommand->add_option("--heading", args->heading, "Direction of the flick in degrees (0: +Z, 90: +X)");
  flickCommand->add_option("--out", args->out, "Folder for trajectory.csv (created when needed)")->required();
  flickCommand->callback([=, &out, &err] {
    try {
      flick(*args, assetsDir(), out);
    } catch (const std::exception& e) {
      err << "wreckroom sim flick: " << e.what() << "\n";
      throw CLI::RuntimeError(1);
    }
  });
}

}  // namespace commands
