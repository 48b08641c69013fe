// Locking, unlocking, repositioning and resetting the level's placement, the turn buttons and the
// placement canvas in the room, on the shipped game scene in the simulated room.
#include "RoomGameFixture.h"
#include "platform/media/Media.h"
#include "platform/services/Analytics.h"
#include "ui/placeholderUIManager.h"

namespace wreckroom::testing {
namespace {

// Each test starts with the second level placed at the aim point, unlocked and shown as its
// placeholder. The buttons are tapped as a player would, and frames are run where the result comes
// from a per-frame update, such as the marker or the point clouds.
class Controls : public RoomGame {
 protected:
  void SetUp() override {
    openMainMenu();
    tap("BTN_Play");
    step();
    ASSERT_TRUE(runUntil(GameState::PositionAndRotateLevel, 3.0f));
    // Index 1 is used because the first level would open its tutorial popup.
    anchor().changeLevel(1);
    // The level and its placeholder at the aim point; from the second frame on they keep the
    // stored turn, so their canvas stands still.
    steps(2);
    ASSERT_TRUE(anchor().spawnedObject);
    named("LevelMenu").setActive(false);
  }
  levelPlacingUI& controls() { return on<levelPlacingUI>("PlacementControls"); }
  std::string toggleText() { return on<ui::Text>("Txt_LockToggle").text; }
  media::Animator& animator(const char* name) { return on<media::Animator>(name); }
  // True only when every cloud is active. An empty list throws, so a hidden cloud and a missing
  // one cannot be mistaken for each other.
  bool cloudsShown() {
    auto clouds = on<ar::ArPointCloudManager>("AR Session Origin").trackables();
    if (clouds.empty()) throw std::runtime_error("no point cloud");
    for (ar::ArPointCloud* c : clouds)
      if (!c->object().activeSelf()) return false;
    return true;
  }
  float turn() { return on<RotationController>("AR Session Origin").angle(); }
  // What a lock shows, and an unlock the other way round.
  void expectLockedLook(bool locked) {
    EXPECT_EQ(anchor().isPositionLocked, locked);
    EXPECT_EQ(shown("BTN_ConfirmPosition_InGameUI"), locked);
    EXPECT_EQ(shown("LockedSymbol"), locked);
    EXPECT_EQ(shown("UnlockedSymbol"), !locked);
    EXPECT_EQ(toggleText(), locked ? "Reposition" : "Lock Position");
    // Level and placeholder are never active together: the lock decides which of the two is seen.
    EXPECT_EQ(anchor().spawnedObject->activeSelf(), locked);
    EXPECT_EQ(anchor().spawnedLevelPlaceHodler->activeSelf(), !locked);
  }
};

TEST_F(Controls, LockingFreezesAndShowsTheLevelUnlockingPlaysTheLockAnimationsAndShowsThePlaceholder) {
  // The first choice unlocked the anchor without the unlock steps: the scene data's state shows.
  EXPECT_FALSE(anchor().isPositionLocked);
  EXPECT_EQ(toggleText(), "Lock Position");
  EXPECT_FALSE(shown("BTN_ConfirmPosition_InGameUI"));

  // The same button locks and unlocks; the second tap further down reverses this one.
  tap("BTN_LockPosition");
  expectLockedLook(true);
  for (const char* a : {"LockSymbols", "UnlockedSymbol", "Txt_LockToggle"}) EXPECT_FALSE(animator(a).enabled()) << a;
  EXPECT_TRUE(shown("PlaceHolder"));  // of the level's start zone
  EXPECT_FALSE(shown("Animated"));
  EXPECT_FALSE(cloudsShown());
  EXPECT_EQ(state(), GameState::PositionAndRotateLevel) << "locking keeps the state";
  // The scan marker is checked only after a frame has run, unlike the lock's other effects, which
  // are checked straight after the tap.
  step();
  EXPECT_FALSE(shown("UG_scanPlane"));
  // A locked level stays where it is while the phone looks elsewhere.
  const engine::Vec3 at = levelInRoom();
  lookAt({0.5f, 0, 0.8f});
  steps(3);
  expectNear(levelInRoom(), at, 1e-4f, "locked");

  tap("BTN_LockPosition");
  expectLockedLook(false);
  EXPECT_EQ(animator("LockSymbols").currentState(), "LockOpenAnimation");
  EXPECT_EQ(animator("UnlockedSymbol").currentState(), "LockIconAnimation");
  EXPECT_EQ(animator("Txt_LockToggle").currentState(), "LockOpenTextAnimation");
  steps(3);
  EXPECT_TRUE(cloudsShown());
  expectNear(levelInRoom(), aimPoint(), 0.001f, "following the aim point again");
}

TEST_F(Controls, RepositioningDuringARoundUnlocksAndRepositioningAnUnlockedLevelLocksIt) {
  // A locked and confirmed level is taken on into a round, where the reposition button is shown.
  tap("BTN_LockPosition");
  tap("BTN_ConfirmPosition_InGameUI");
  controller().changeGameState(GameState::wait);
  controller().changeGameState(GameState::round);
  ASSERT_TRUE(shown("BTN_RepositionLevel_InGameUI"));
  tap("BTN_RepositionLevel_InGameUI");
  EXPECT_EQ(state(), GameState::PositionAndRotateLevel);
  EXPECT_FALSE(shown("BTN_RepositionLevel_InGameUI"));
  expectLockedLook(false);
  steps(2);
  EXPECT_TRUE(cloudsShown());

  // The call is a toggle: the level is unlocked at this point, so it locks, and the game state
  // does not matter.
  controls().positionAndRotateLevel();
  expectLockedLook(true);
}

TEST_F(Controls, EachLockHidesEveryPointCloudAndAResetKeepsTheLevelUnlockedAndReplaysTheAnimations) {
  tap("BTN_LockPosition");
  EXPECT_FALSE(cloudsShown());
  tap("BTN_LockPosition");
  // Puts the animators into another state first. Otherwise the states left by the unlock would
  // satisfy the checks after the reset.
  for (const char* a : {"LockSymbols", "UnlockedSymbol", "Txt_LockToggle"}) animator(a).Play("Idle");
  const std::size_t planes = on<ar::ArPlaneManager>("AR Session Origin").trackables().size();
  // Planes must exist beforehand, or the empty list after the reset would prove nothing.
  ASSERT_GT(planes, 0u);

  controls().resetARSession();  // unlocked already
  EXPECT_FALSE(anchor().isPositionLocked);
  EXPECT_EQ(animator("LockSymbols").currentState(), "LockOpenAnimation");
  EXPECT_EQ(animator("UnlockedSymbol").currentState(), "LockIconAnimation");
  EXPECT_EQ(animator("Txt_LockToggle").currentState(), "LockOpenTextAnimation");
  step();
  EXPECT_TRUE(on<ar::ArPlaneManager>("AR Session Origin").trackables().empty()) << "the session started over";
  // The helper throws when there are no clouds at all, so this shows that the old ones were
  // removed and not just hidden.
  EXPECT_THROW(cloudsShown(), std::runtime_error);
  steps(20);  // tracking again: a new point cloud
  EXPECT_TRUE(cloudsShown());
  tap("BTN_LockPosition");
  EXPECT_FALSE(cloudsShown()) << "a cloud that came after the last unlock";
}

TEST_F(Controls, ThePlacementCanvasTurnsTheLevelInStepsAndReportsEachButton) {
  auto& canvas = on<placeholderUIManager>("PlacementCanvas");
  EXPECT_EQ(canvas.canvas->worldCamera.getOrNull(), render::Camera::main(rt));
  EXPECT_FLOAT_EQ(turn(), 0);
  tap("BTN_TurnRight");
  tap("BTN_TurnRight");
  tap("BTN_TurnLeft");
  // A right turn is -10 degrees and a left turn +10: -10 - 10 + 10 = -10, which the angle reports
  // as 350.
  EXPECT_NEAR(turn(), 350, 1e-3f);
  std::vector<std::string> reported;
  for (const auto& e : rt.system<services::AnalyticsClient>().events())
    if (e.name == "clickedButtonName") reported.push_back(std::get<std::string>(e.parameters.at(0).second));
  // Order and repeats matter: two taps on the same button give two events.
  EXPECT_EQ(reported, (std::vector<std::string>{"BTN_TurnRight", "BTN_TurnRight", "BTN_TurnLeft"}));
  tap("BTN_Lock");
  EXPECT_TRUE(anchor().isPositionLocked);
}

TEST_F(Controls, WithoutAnalyticsThePlacementCanvasStillWorks) {
  // Must come before the level change, so that the new placeholder is created with no analytics
  // object to find.
  named("Analytics").destroy();
  anchor().changeLevel(2);              // a new placeholder, made with no analytics in the scene
  controls().unlockLevelPositioning();  // the new level shows at once; its placeholder again
  step();
  tap("BTN_TurnLeft");
  EXPECT_NEAR(turn(), 10, 1e-3f);
  tap("BTN_Lock");
  EXPECT_TRUE(anchor().isPositionLocked);
  for (const auto& e : rt.system<services::AnalyticsClient>().events()) EXPECT_NE(e.name, "clickedButtonName");
}

TEST(RotationController, TheTurnIsAYawInWholeTurnsAndLosesAnyTilt) {
  testsupport::GameRuntime game(WRECKROOM_ASSETS_DIR);
  // An anchor without levels is enough, since only its stored rotation is used. No room is
  // attached.
  game.rt.sceneData().buildFromText(R"([{"name": "Anchor", "components": [
      {"type": "MakeAppearOnPlane"}, {"type": "RotationController"}]}])",
                                    nullptr, "test scene");
  auto& anchor = *game.rt.findObjectOfType<MakeAppearOnPlane>();
  auto& turner = *game.rt.findObjectOfType<RotationController>();
  struct Row {
    engine::Quat stored;
    float added, angle;
  };
  // 355 + 10 = 365 wraps to 5, and 5 - 10 = -5 wraps to 355. The last row adds nothing, yet the 20
  // degrees of tilt must go while the yaw of 40 stays.
  for (const Row& r : {Row{engine::Quat::euler(0, 355, 0), 10, 5}, Row{engine::Quat::euler(0, 5, 0), -10, 355},
                       Row{engine::Quat::euler(20, 40, 0), 0, 40}}) {
    anchor.m_Rotation = r.stored;
    turner.rotateByXDegree(r.added);
    EXPECT_NEAR(turner.angle(), r.angle, 1e-3f);
    // Comparing with a pure rotation about the up axis catches leftover tilt, which the angle
    // alone would not show.
    EXPECT_LT(engine::angleBetween(anchor.rotation(), engine::Quat::angleAxis(r.angle, engine::Vec3::up())), 0.01f);
  }
}

}  // namespace
}  // namespace wreckroom::testing
