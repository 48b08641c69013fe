// The AR drift monitor of the AR quality-check scene: what it logs and counts while the phone in
// the simulated room holds still, moves too fast or looks at a plain wall, and its threshold.
#include <gtest/gtest.h>

#include <algorithm>

#include "placement/RoomGameFixture.h"
#include "support/GameRuntime.h"
#include "support/SceneLookup.h"
#include "tools/DebuggingDriftingPlanes.h"

namespace wreckroom::testing {
namespace {

constexpr float kFrameTime = 1.0f / 30.0f;

class DriftMonitor : public BlocksRoom, public ::testing::Test {
 protected:
  void SetUp() override {
    // Hand tremor would move the camera from frame to frame, while the steady test expects the
    // camera-move label to read exactly "0".
    room->phone().setTremor(sim::Tremor::none());
    room->phone().setPose(sim::lookAt(kPhoneStart, {0, 0, 0.5f}));
    ar::attachRoom(rt, *room);
    rt.loadScene("CheckEnvironmentQuality");
    // Loads the scene without letting time pass, so run() starts from zero.
    rt.step(0);
  }
  void run(float seconds) {
    // Runs whole frames until the time is reached, so run(0.6f) is about 18 of them.
    for (float t = 0; t < seconds; t += kFrameTime) rt.step(kFrameTime);
  }
  DebuggingDriftingPlanes& monitor() { return testsupport::componentOn<DebuggingDriftingPlanes>(rt, "Monitors"); }
  std::string text(std::string_view label) { return testsupport::componentOn<ui::Text>(rt, label).text; }
  // The monitor's log lines from line `from` on (the scene's other components log too).
  std::vector<std::string> monitorLines(std::size_t from = 0) {
    std::vector<std::string> lines;
    const auto all = rt.log().lines();
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i].starts_with("Attention!") || all[i].starts_with("STarting") ||
          all[i].starts_with("currentTrackingMode") || all[i].starts_with("AR Drift"))
        lines.push_back(all[i]);
    return lines;
  }
  std::size_t logSize() { return rt.log().lines().size(); }

  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  engine::Runtime& rt = game.rt;
};

TEST_F(DriftMonitor, ASteadySessionLogsOnlyWhileTrackingStarts) {
  // Long enough for tracking to come up. The other room tests begin the same way, which keeps the
  // start-up lines before their `from`.
  run(0.6f);
  const auto start = monitorLines();
  ASSERT_FALSE(start.empty());
  EXPECT_EQ(start.front(), "STarting");
  EXPECT_EQ(std::count(start.begin(), start.end(), "STarting"), 1);
  EXPECT_NE(std::find(start.begin(), start.end(), "Attention! NotTrackingReason: Initializing"), start.end());
  EXPECT_EQ(monitor().distanceToRegisterADrift, 20) << "0.2 m at the scene's 100 units a metre";

  // Start-up may already have counted drifts, so the tests compare with the count at this point
  // and not with zero.
  const int drifts = monitor().numberOfDrifts;
  const std::size_t from = logSize();
  run(1.0f);
  EXPECT_EQ(monitorLines(from), std::vector<std::string>{});
  EXPECT_EQ(monitor().numberOfDrifts, drifts);
  EXPECT_EQ(text("Txt_CameraMove"), "0");
}

TEST_F(DriftMonitor, AFastMoveLosesTrackingAndTheCameraJumpWhenItComesBackIsADrift) {
  run(0.6f);
  const int drifts = monitor().numberOfDrifts;
  const std::size_t from = logSize();
  // Half a metre in a tenth of a second, then held still.
  const sim::Pose before = room->cameraPose();
  const double t = room->time();
  // The path begins at the room's present time and pose, so the phone itself makes no jump. It
  // then moves at 5 m/s, which the simulation reports as excessive motion.
  room->phone().followPath(
      sim::PhonePath({{t, before}, {t + 0.1, sim::Pose{before.position + engine::Vec3{0.5f, 0, 0}, before.rotation}}}));
  run(1.0f);

  const auto lines = monitorLines(from);
  for (const char* expected :
       {"Attention! - currentTrackingMode: RotationOnly", "Attention! NotTrackingReason: ExcessiveMotion",
        "Attention! - ARSession.state: SessionInitializing"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  // The position is not tracked during the fast move, so the half metre shows up in one frame when
  // tracking returns. At 100 units a metre that is about 50, well over the threshold of 20, and it
  // counts once.
  EXPECT_EQ(monitor().numberOfDrifts, drifts + 1);
  EXPECT_EQ(text("Txt_Drifts"), std::to_string(drifts + 1));
  // The monitor writes a status line directly before each drift line, so the entry after this one
  // holds the jump.
  const auto jump =
      std::find(lines.begin(), lines.end(),
                "currentTrackingMode: PositionAndRotation, NotTrackingReason: None, ARSession.state: SessionTracking");
  ASSERT_NE(jump, lines.end());
  // Guards the reads of jump[1] below, which would otherwise run past the end if the status line
  // came last.
  ASSERT_NE(jump + 1, lines.end());
  // Matching the leading 5 alone leaves the decimals open, since the exact jump depends on the
  // frame in which tracking returns.
  EXPECT_TRUE(jump[1].starts_with("AR Drift Registered, Camera Jump: 5")) << jump[1];  // about 50 units
  EXPECT_TRUE(jump[1].ends_with(", current number of Drifts: " + std::to_string(drifts + 1))) << jump[1];
}

TEST_F(DriftMonitor, APlainWallIsReportedAsTooFewFeatures) {
  run(0.6f);
  const std::size_t from = logSize();
  // Looks straight along z at a height of 1.2 m. The phone is put there in one go, so other
  // warnings may appear too; the test asks just for this one.
  room->phone().setPose(sim::lookAt({0, 1.2f, 1.5f}, {0, 1.2f, 3}));
  run(0.3f);
  const auto lines = monitorLines(from);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Attention! NotTrackingReason: InsufficientFeatures"), lines.end());
}

// The threshold scales with the session origin; the camera is moved by hand (no room here).
TEST(DriftThreshold, IsScaledByTheOriginAndAJumpOfExactlyItCounts) {
  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  engine::Runtime& rt = game.rt;
  rt.sceneData().buildFromText(R"([
      {"name": "Origin", "scale": [10, 10, 10], "components": [{"type": "ArSessionOrigin"}]},
      {"name": "Session", "components": [{"type": "ArSession"}]},
      {"name": "Camera", "components": [{"type": "Camera"}]},
      {"name": "Drifts", "components": [{"type": "Text"}]},
      {"name": "Move", "components": [{"type": "Text"}]},
      {"name": "Monitor", "components": [{"type": "DebuggingDriftingPlanes", "displayText": "Drifts", "cameraMoveDistance": "Move"}]}
    ])",
                               nullptr, "drift test");
  auto& monitor = testsupport::componentOn<DebuggingDriftingPlanes>(rt, "Monitor");
  auto& camera = testsupport::objectNamed(rt, "Camera").transform();
  rt.step(kFrameTime);
  // 0.2 m times the origin's scale of 10.
  EXPECT_EQ(monitor.distanceToRegisterADrift, 2.0f);
  // Taken after the first step, so lines logged at start-up are not compared.
  const std::size_t from = rt.log().lines().size();
  // 2 counts, 1.99 does not, then two jumps of 2.5 and a frame standing still.
  for (float x : {2.0f, 3.99f, 6.49f, 8.99f, 8.99f}) {
    camera.setPosition({x, 0, 0});
    rt.step(kFrameTime);
  }
  EXPECT_EQ(monitor.numberOfDrifts, 3);
  EXPECT_EQ(testsupport::componentOn<ui::Text>(rt, "Drifts").text, "3");
  // The label shows the last frame's move and not a sum, so the frame standing still brings it
  // back to 0.
  EXPECT_EQ(testsupport::componentOn<ui::Text>(rt, "Move").text, "0");
  std::vector<std::string> driftLines;
  const auto all = rt.log().lines();
  for (std::size_t i = from; i < all.size(); ++i)
    if (!all[i].starts_with("Attention!")) driftLines.push_back(all[i]);
  // Expected once per drift; the 1.99 move and the still frame must add no line.
  const std::string status = "currentTrackingMode: None, NotTrackingReason: None, ARSession.state: None";
  // Compares the whole list, so an extra line that does not begin with "Attention!" fails the test
  // as well.
  EXPECT_EQ(driftLines,
            (std::vector<std::string>{status, "AR Drift Registered, Camera Jump: 2, current number of Drifts: 1",
                                      status, "AR Drift Registered, Camera Jump: 2.5, current number of Drifts: 2",
                                      status, "AR Drift Registered, Camera Jump: 2.5, current number of Drifts: 3"}));
}

}  // namespace
}  // namespace wreckroom::testing
