// `wreckroom track` and the real scenes following a flicked car. Heavy: every run brings up a GL
// context, finds a plane in the simulated room and follows the car for a few seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/track_command.h"
#include "app/tracking/TrackingRun.h"
#include "platform/render/Png.h"
#include "support/CommandTest.h"

namespace {

namespace tr = wreckroom::tracking;

class TrackCommand : public testsupport::CommandTest {
 protected:
  void addCommand(CLI::App& app) override {
    commands::registerTrackCommand(app, assetsDir, [this] { return dataDir(); }, out, err);
  }
};

TEST_F(TrackCommand, WritesARowAndAnAnnotatedPictureForEveryFrameAndASummary) {
  const std::filesystem::path to = dir.path() / "track";
  ASSERT_EQ(run("track --room kitchen --seed 4 --out " + to.string()), 0) << err.str();
  EXPECT_NE(out.str().find("Tracked "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("95th percentile"), std::string::npos) << out.str();

  const std::vector<std::string> rows = lines(to / "track.csv");
  ASSERT_GT(rows.size(), 16u) << "the roll and half a second of rest";
  EXPECT_EQ(rows[0],
            "frame,time,detected,score,distance,ideal_x,ideal_z,true_x,true_z,est_x,est_z,error,car_stopped_true,"
            "car_stopped_est");
  EXPECT_EQ(rows[1].rfind("0,", 0), 0u);
  EXPECT_EQ(rows.back().substr(rows.back().size() - 3, 2), "1,") << "the car at rest in the last row";
  for (const std::string& row : rows) EXPECT_EQ(std::count(row.begin(), row.end(), ','), 13) << row;
  // The ideal point lies just behind the contact point (the box centre is half the car's height up),
  // and the phone watches from within reach.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::vector<double> v;
    std::stringstream fields(rows[i]);
    for (std::string field; std::getline(fields, field, ',');) v.push_back(field.empty() ? NAN : std::stod(field));
    EXPECT_LT(std::hypot(v[5] - v[7], v[6] - v[8]), 0.06) << rows[i];
    EXPECT_GT(v[4], 0.3) << rows[i];
    EXPECT_LT(v[4], 2.5) << rows[i];
  }
  const auto first = render::loadPng(to / "frame_000000.png");
  EXPECT_EQ(first->width(), 640);
  EXPECT_EQ(first->height(), 480);

  EXPECT_EQ(run("track --room no_such_room --seed 1 --out " + to.string()), 1);
  EXPECT_NE(err.str().find("wreckroom track: "), std::string::npos) << err.str();
}

// With the game's own detector model: the collider follows the car, the stop is seen and forced
// drop-outs are bridged.
TEST(Tracking, ColliderFollowsTheFlickedCarInTheRealScenes) {
  const std::filesystem::path model = std::filesystem::path(WRECKROOM_ASSETS_DIR) / "models" / "blue_toy_car.tflite";
  if (!std::filesystem::exists(model)) GTEST_SKIP() << "no detector model at " << model;
  testsupport::TempDir data;
  std::vector<double> errors, boxOffsets;
  for (std::uint64_t seed : {11u, 12u}) {
    tr::TrackingRun run({.assetsDir = WRECKROOM_ASSETS_DIR,
                         .persistentDataDir = data.path(),
                         .room = "living_room",
                         .seed = seed,
                         .model = {},
                         .dropFrames = {8, 9, 10}});
    tr::TrackedFrame f = run.flick(), before = f;
    int restFrame = -1, stoppedAt = -1;
    while (!run.restedFor(15) && f.frame < 600) {
      before = f;
      f = run.next();
      if (const auto e = f.idealError()) errors.push_back(*e);
      if (f.box && f.trueBox) {
        const auto centre = [](const std::array<float, 4>& b) {
          return engine::Vec2{b[0] + b[2] / 2, b[1] + b[3] / 2};
        };
        const engine::Vec2 d = centre(*f.box) - centre(*f.trueBox);
        boxOffsets.push_back(std::hypot(d.x, d.y));
      }
      if (f.dropped && before.estimate && f.estimate && !before.carStoppedTrue) {
        EXPECT_NE(*f.estimate, *before.estimate) << "frame " << f.frame << " of a drop-out: the prediction moves on";
      }
      if (f.carStoppedTrue && restFrame < 0) restFrame = f.frame;
      if (restFrame >= 0 && f.carStoppedEstimate && stoppedAt < 0) stoppedAt = f.frame;
    }
    ASSERT_GE(restFrame, 0);
    ASSERT_GE(stoppedAt, 0) << "the stationary detector never said the car stopped";
    EXPECT_LE(stoppedAt - restFrame, 10);
  }
  const tr::Spread spread = tr::spreadOf(errors);
  ASSERT_GT(spread.count, 20u);
  EXPECT_LE(spread.median, 0.01);
  EXPECT_LE(spread.p95, 0.025);
  // The true box is given in the detected box's pixels: the two centres lie a few pixels apart.
  const tr::Spread offsets = tr::spreadOf(boxOffsets);
  ASSERT_GT(offsets.count, 20u);
  EXPECT_LE(offsets.median, 3.0);
}

}  // namespace
