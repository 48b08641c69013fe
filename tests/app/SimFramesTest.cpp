// `wreckroom sim flick` and `wreckroom sim render` as they run: the room's camera frames,
// trajectories, depth and ground truth as files. Heavy: each run brings up a GL context and makes
// the room's textures, seconds in the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "SimCommandSupport.h"
#include "platform/render/Png.h"
#include "platform/sim/Room.h"
#include "support/Grey16Png.h"

namespace {

using simcommandtest::SimCommand;

// Runs one flick twice, differing only in the output folder, so that the trajectories can be
// compared line by line.
TEST_F(SimCommand, FollowsTheCarUntilItRestsAndSaysHowFarItWent) {
  const std::string first = (dir / "a").string(), again = (dir / "b").string();
  const std::string flick = "sim flick --room living_room --seed 3 --speed 0.2 --heading 20 --out ";
  ASSERT_EQ(run(flick + first), 0) << err.str();
  // Copied now, since the second run writes to the same stream.
  const std::string summary = out.str();
  EXPECT_NE(summary.find("The car travelled "), std::string::npos) << summary;
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1) << "one summary line";

  // The local variable hides the fixture's lines(), hence the qualified call here and further
  // down.
  const auto lines = SimCommand::lines(std::filesystem::path(first) / "trajectory.csv");
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0],
            "frame,time,x,y,z,heading,speed,car_box_left,car_box_top,car_box_right,car_box_bottom,car_visible");
  EXPECT_EQ(lines[1].rfind("0,0.0000,", 0), 0u) << "the start, before the flick";
  // The header is not a frame: a file of 41 lines must be summed up as "40 frames".
  EXPECT_NE(summary.find(std::to_string(lines.size() - 1) + " frames"), std::string::npos) << summary;
  // The last frame: at rest.
  std::vector<std::string> last;
  std::stringstream fields(lines.back());
  // getline yields no field after a trailing comma, so the count of 12 below also proves that the
  // last column, car_visible, is filled in.
  for (std::string f; std::getline(fields, f, ',');) last.push_back(f);
  ASSERT_EQ(last.size(), 12u);
  // Index 6 is the speed column, after frame, time, x, y, z and heading.
  EXPECT_EQ(last[6], "0.0000");

  ASSERT_EQ(run(flick + again), 0) << err.str();
  EXPECT_EQ(SimCommand::lines(std::filesystem::path(again) / "trajectory.csv"), lines)
      << "the same seed, the same trajectory";
  // A picture for every row, as the camera delivers it.
  for (const char* frame : {"frame_000000.png", "frame_000001.png"}) {
    const auto picture = render::loadPng(std::filesystem::path(first) / frame);
    EXPECT_EQ(picture->width(), 640);
    EXPECT_EQ(picture->height(), 480);
  }
  char name[32];
  // Frames count from 0 and the first line is the header, so 41 lines mean 40 pictures and the
  // last is number 39, the line count less 2. The number after it must not exist.
  std::snprintf(name, sizeof name, "frame_%06zu.png", lines.size() - 2);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(first) / name)) << "the last row's";
  std::snprintf(name, sizeof name, "frame_%06zu.png", lines.size() - 1);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(first) / name)) << "none beyond it";
}

// Checks the written files against a room built here from the same name and seed: its depth, cast
// from each recorded phone pose, has to match the depth picture.
TEST_F(SimCommand, RenderWritesFramesDepthAndTheTruthOfEach) {
  const auto run1 = dir / "render" / "a", run2 = dir / "render" / "b";
  const std::string render = "sim render --room living_room --seed 5 --frames 6 --out ";
  ASSERT_EQ(run(render + run1.string()), 0) << err.str();
  EXPECT_NE(out.str().find("Rendered 6 frames of living_room (seed 5)"), std::string::npos) << out.str();
  const auto truth = lines(run1 / "truth.jsonl");
  ASSERT_EQ(truth.size(), 6u);

  // The seed must equal the one in the command above, or the comparison would be with a
  // differently seeded room.
  auto room = sim::Room::load(WRECKROOM_ASSETS_DIR, "living_room", 5);
  const sim::CameraIntrinsics depthCamera = room->cameraIntrinsics().resized(160, 90);
  // One distance for each pixel of the 160 by 90 view; the buffer is reused for every frame.
  std::vector<float> cast(160 * 90);
  for (std::size_t i = 0; i < truth.size(); ++i) {
    SCOPED_TRACE(i);
    const auto line = nlohmann::json::parse(truth[i]);
    EXPECT_EQ(line["frame"], i);
    // The keys must be there even when a value is null, as car_box may be.
    for (const char* field : {"file", "depth_file", "car_box", "car_visible", "car_position", "phone_pose"})
      EXPECT_TRUE(line.contains(field)) << field;
    const auto picture = render::loadPng(run1 / line["file"].get<std::string>());
    EXPECT_EQ(picture->width(), 640);
    EXPECT_EQ(picture->height(), 480);
    if (!line["car_box"].is_null()) {
      const auto box = line["car_box"].get<std::vector<float>>();
      ASSERT_EQ(box.size(), 4u);
      // The order is left, top, right, bottom. The strict comparisons rule out an empty box, and
      // the outer ones keep it inside the 640 by 480 picture.
      EXPECT_TRUE(0 <= box[0] && box[0] < box[2] && box[2] <= 640 && 0 <= box[1] && box[1] < box[3] && box[3] <= 480);
    }
    const float visible = line["car_visible"];
    EXPECT_TRUE(visible >= 0 && visible <= 1);
    EXPECT_EQ(line["car_position"].size(), 3u);

    // The depth picture: millimetres, top row first, of the view from the phone's pose.
    const auto depth = testsupport::readGrey16Png(run1 / line["depth_file"].get<std::string>());
    ASSERT_EQ(depth.width, 160);
    ASSERT_EQ(depth.height, 90);
    const auto p = line["phone_pose"]["position"].get<std::vector<float>>();
    const auto q = line["phone_pose"]["rotation"].get<std::vector<float>>();
    // Normalised because the components come back from text and need not form an exact unit
    // rotation.
    const sim::Pose phone{{p[0], p[1], p[2]}, engine::Quat{q[0], q[1], q[2], q[3]}.normalized()};
    room->castDepthImage(phone, depthCamera, cast);
    int agree = 0;
    // The cast is in metres and the file in millimetres, so 1.234 is compared as 1234. A pixel
    // agrees when the two differ by less than 10 mm.
    for (std::size_t k = 0; k < cast.size(); ++k) agree += std::abs(depth.values[k] - cast[k] * 1000) < 10;
    // Of 14400 pixels more than 13680, or 95 percent, must agree; the rest leaves room for pixels
    // where the two differ more.
    EXPECT_GT(agree, 160 * 90 * 95 / 100);
  }

  ASSERT_EQ(run("sim render --room living_room --seed 5 --frames 2 --out " + run2.string()), 0) << err.str();
  // The shorter run must equal the first two lines of the longer one, so a frame's truth may not
  // depend on how many frames were asked for.
  EXPECT_EQ(lines(run2 / "truth.jsonl"), std::vector<std::string>(truth.begin(), truth.begin() + 2))
      << "the same seed, the same footage";
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "render"))
    written.push_back(entry.path().filename());
  // A directory iterator gives its entries in no fixed order, so they are sorted before the
  // comparison.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"a", "b"})) << "nothing beside the output folders";
}

}  // namespace
