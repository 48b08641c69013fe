// The road from the main menu to a level locked on the floor, through the shipped scenes in the
// simulated room, as a player takes it.
#include "RoomGameFixture.h"
#include "ui/LevelSelectionButtons.h"

namespace wreckroom::testing {
namespace {

// The heading (degrees about the up axis, 0 along +Z) the phone camera looks along now.
float cameraHeading(const sim::Room& room) { return sim::headingOf(room.cameraPose().forward()); }

TEST_F(RoomGame, StartOfAGameFromThePlayButtonToALevelLockedWhereThePlayerAimed) {
  saveProgress(2);
  openMainMenu();
  tap("BTN_Play");
  ASSERT_EQ(state(), GameState::ScanPlane);
  step();  // the session starts where the phone stands

  ASSERT_TRUE(sweepTheFloor());
  EXPECT_TRUE(anchor().isFirstPlaneFound);
  EXPECT_FALSE(anchor().spawnedObject) << "nothing is placed before a level is chosen";
  lookAt({0.1f, 0, 0.4f});
  step();

  // Level 2 in the level menu.
  auto& menu = on<LevelSelectionButtons>("LevelMenu");
  tap(*menu.listOfLevelSelectionButtons.at(1));
  EXPECT_EQ(anchor().currentLevelNumber, 2);
  EXPECT_FALSE(shown("LevelMenu"));
  ASSERT_TRUE(anchor().spawnedObject) << "made at the aim point by the next positioning frame";
  EXPECT_EQ(anchor().spawnedObject->instanceOf()->name(), "Level02");
  EXPECT_FALSE(anchor().spawnedObject->activeSelf());
  EXPECT_TRUE(anchor().spawnedLevelPlaceHodler->activeSelf());
  expectNear(levelInRoom(), aimPoint(), 0.001f, "at the aim point");
  // The first placement turns the level's own X axis along the phone's heading.
  const float firstHeading = cameraHeading(*room);

  // The placeholder follows the aim point and keeps its turn.
  for (engine::Vec3 target : {engine::Vec3{0.5f, 0, 0.6f}, engine::Vec3{-0.3f, 0, 0.2f}, engine::Vec3{0, 0, 0.5f}}) {
    lookAt(target);
    step();
    expectNear(levelInRoom(), aimPoint(), 0.001f, "following the aim point");
    const engine::Quat turn = roomRotation(anchor().spawnedObject->transform().rotation());
    EXPECT_LT(engine::angleBetween(turn, sim::yawRotation(firstHeading - 90)), 0.1f);
  }

  // Two turns to the left and the lock, on the placeholder's canvas in the room; then confirm.
  tap("BTN_TurnLeft");
  tap("BTN_TurnLeft");
  tap("BTN_Lock");
  EXPECT_TRUE(anchor().isPositionLocked);
  EXPECT_TRUE(anchor().spawnedObject->activeSelf());
  EXPECT_FALSE(anchor().spawnedLevelPlaceHodler->activeSelf());
  const engine::Vec3 aimedAt = aimPoint();
  lookAt({0.4f, 0, 0.9f});  // a locked level no longer follows
  steps(3);
  tap("BTN_ConfirmPosition_InGameUI");

  EXPECT_EQ(state(), GameState::PutCarInPosition);
  expectNear(levelInRoom(), aimedAt, 0.001f, "where it was locked");
  const engine::Quat turn = roomRotation(anchor().spawnedObject->transform().rotation());
  EXPECT_LT(engine::angleBetween(turn, sim::yawRotation(firstHeading - 90 + 20)), 0.1f);
}

// Taps on the placement canvas go through the AR camera's own projection: it has to see through
// every screen point the ray the AR raycasts see there.
TEST_F(RoomGame, TheArCameraSeesThroughEachScreenPointTheRayOfTheArRaycasts) {
  openMainMenu();
  tap("BTN_Play");
  steps(3);
  const auto& camera = on<render::Camera>("AR Camera");
  const auto& arSystem = rt.system<ar::ArSystem>();
  for (engine::Vec2 p :
       {engine::Vec2{540, 1170}, engine::Vec2{100, 200}, engine::Vec2{1000, 2200}, engine::Vec2{300, 1800}}) {
    const auto session = arSystem.sessionRayThroughScreenPoint(p);
    ASSERT_TRUE(session);
    const engine::Vec3 arRay = origin().transform().transformDirection(session->direction);
    const engine::Vec3 cameraRay = camera.screenPointToRay({p.x, p.y, 0}).direction;
    EXPECT_LT(engine::distance(arRay, cameraRay), 1e-4f) << p.x << ", " << p.y;
  }
}

}  // namespace
}  // namespace wreckroom::testing
