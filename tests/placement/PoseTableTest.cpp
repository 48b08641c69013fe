// Where the level anchor puts the level and how it colours the scan marker, from the plane
// raycast, from environment depth, from both or from neither, with real planes and depth from
// the simulated room.
#include "RoomGameFixture.h"

namespace wreckroom::testing {
namespace {

class PoseTable : public RoomGame {
 protected:
  void SetUp() override {
    openMainMenu();
    tap("BTN_Play");
    on<ARDepthEstimation>("AR Session Origin").toggleAnchoringMode();  // no depth to begin with
    step();
    // Choosing a level unlocks the anchor and puts the game into positioning at once.
    anchor().changeLevel(1);
  }
  engine::Color marker() { return on<ui::Image>("UG_scanPlane").color; }
  void aimAt(engine::Vec3 target) {
    lookAt(target);
    steps(2);
  }
  // The level's spot in the room, none before the first placement.
  std::optional<engine::Vec3> level() {
    if (!anchor().spawnedObject) return std::nullopt;
    return levelInRoom();
  }
};

TEST_F(PoseTable, EachRowPlacesTheLevelFromItsSourceAndColoursTheMarker) {
  ASSERT_EQ(state(), GameState::PositionAndRotateLevel);

  // Neither a plane nor depth: nothing is placed, the marker is red.
  steps(5);
  EXPECT_TRUE(shown("UG_scanPlane"));
  EXPECT_EQ(marker(), MakeAppearOnPlane::kRed);
  EXPECT_FALSE(level());

  // A plane hit only: the nearest hit, yellow.
  for (int i = 0; i < 60 && !anchor().spawnedObject; ++i) step();
  ASSERT_TRUE(anchor().spawnedObject) << "the floor plane is found and hit";
  EXPECT_FALSE(on<ARDepthEstimation>("AR Session Origin").hasDepthImageBeenUpdated);
  aimAt({0.2f, 0, 0.5f});
  EXPECT_EQ(marker(), MakeAppearOnPlane::kYellow);
  expectNear(*level(), aimPoint(), 0.001f, "plane hit");

  // Depth only: no plane where the phone looks (plane finding is off and the spot was never
  // seen), the depth point, yellow.
  anchor().turnOnPlanes(false);
  on<ARDepthEstimation>("AR Session Origin").toggleAnchoringMode();
  aimAt({1.6f, 0, -1.2f});
  EXPECT_TRUE(on<ARDepthEstimation>("AR Session Origin").hasDepthImageBeenUpdated);
  EXPECT_EQ(marker(), MakeAppearOnPlane::kYellow);
  // The depth picture's centre pixel lies half a pixel off the screen's centre: 1 cm out there.
  expectNear(*level(), aimPoint(), 0.02f, "depth point");
  // Looking straight down the depth point is no heading away: no pose, red, the level stays.
  const engine::Vec3 before = *level();
  aimAt({0.004f, 0, -0.996f});
  EXPECT_EQ(marker(), MakeAppearOnPlane::kRed);
  expectNear(*level(), before, 1e-4f, "stays");

  // Both: the hit nearest in height to the depth point, coloured by the height gap; the level
  // goes to the floor hit whatever the colour.
  struct Row {
    const char* what;
    engine::Vec3 aim;
    engine::Color colour;
  };
  for (const Row& r : {Row{"the bare floor: no gap", {0, 0, 0.2f}, MakeAppearOnPlane::kGreen},
                       Row{"the 4 cm block: a gap of 4", kLowBlock, MakeAppearOnPlane::kYellow},
                       Row{"the 10 cm block: a gap of 10", kHighBlock, MakeAppearOnPlane::kRed}}) {
    SCOPED_TRACE(r.what);
    aimAt(r.aim);
    EXPECT_EQ(marker(), r.colour);
    expectNear(*level(), aimPoint(), 0.001f, "on the floor plane");
  }
}

}  // namespace
}  // namespace wreckroom::testing
