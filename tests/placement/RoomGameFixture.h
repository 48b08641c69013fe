#pragma once
// The shipped scenes played in a simulated room: a bare wooden floor (4 m x 4 m) with two plain
// blocks on it, 4 cm and 10 cm high, and a steady phone (no tremor) on the 1080 x 2340 portrait
// screen. The phone starts 1.2 m up at the south side facing +Z, so session space is the room
// frame moved to where the phone stood; the helpers take world points back to the room through
// the session origin, which is what a player sees of them.
#include <memory>

#include "core/GameFlowFixture.h"
#include "placement/MakeAppearOnPlane.h"
#include "platform/ar/Ar.h"
#include "platform/engine/SceneData.h"
#include "platform/sim/Room.h"

namespace wreckroom::testing {

inline constexpr engine::Vec3 kPhoneStart{0, 1.2f, -1.0f};
// Where the low and the high block stand on the floor (room frame, metres).
inline constexpr engine::Vec3 kLowBlock{-0.6f, 0.04f, 0.6f};
inline constexpr engine::Vec3 kHighBlock{0.6f, 0.10f, 0.6f};

inline sim::RoomDescription blocksRoom() {
  sim::RoomDescription r;
  r.name = "blocks";
  r.floor.material.pattern = sim::Pattern::Wood;
  r.floor.material.seed = 5;
  r.walls.material.pattern = sim::Pattern::Plain;
  for (const engine::Vec3& b : {kLowBlock, kHighBlock}) {
    sim::FurnitureDescription block;
    block.name = "block";
    block.kind = sim::FurnitureKind::Box;
    block.position = {b.x, b.z};
    block.size = {0.3f, b.y, 0.3f};
    block.material.pattern = sim::Pattern::Plain;  // no features, so no plane of its own
    r.furniture.push_back(block);
  }
  r.car.position = {0, -1.5f};
  return r;
}

// Made before the runtime and gone after it: the AR update holds on to the room.
struct BlocksRoom {
  std::unique_ptr<sim::Room> room = std::make_unique<sim::Room>(blocksRoom(), 1);
};

class RoomGame : public BlocksRoom, public GameFlow {
 protected:
  RoomGame() {
    room->phone().setTremor(sim::Tremor::none());
    lookAt({0, 0, 0.2f});
    ar::attachRoom(rt, *room);
  }

  // The phone held at kPhoneStart looking at a floor point.
  void lookAt(engine::Vec3 target, engine::Vec3 from = kPhoneStart) {
    room->phone().setPose(sim::lookAt(from, target));
  }
  // The phone swept over the floor from where it looks now, to the left and the right, over three
  // seconds: the planes' features come into view.
  void startFloorSweep() {
    const double now = rt.time().time();
    sim::PhonePath sweep;
    sweep.then(now, room->cameraPose())
        .then(now + 1.5, sim::lookAt(kPhoneStart, {-0.5f, 0, 0.3f}))
        .then(now + 3.0, sim::lookAt(kPhoneStart, {0.4f, 0, 0.5f}));
    room->phone().followPath(sweep);
  }
  // Frames until the game is in `wanted`, at most `seconds` of game time.
  bool runUntil(GameState wanted, float seconds) {
    for (float t = 0; t < seconds && state() != wanted; t += kFrame) step();
    return state() == wanted;
  }
  // Sweeps the floor with the phone until the first plane moves the game on; false when 3 s of
  // game time find none.
  bool sweepTheFloor() {
    startFloorSweep();
    return runUntil(GameState::PositionAndRotateLevel, 3.0f);
  }

  MakeAppearOnPlane& anchor() { return on<MakeAppearOnPlane>("AR Session Origin"); }
  ar::ArSessionOrigin& origin() { return on<ar::ArSessionOrigin>("AR Session Origin"); }
  // A world point as the room has it.
  engine::Vec3 roomPoint(engine::Vec3 world) { return origin().worldToSession({world, {}}).position + kPhoneStart; }
  // A world rotation as the room has it (session space is not turned against the room).
  engine::Quat roomRotation(engine::Quat world) { return origin().worldToSession({{}, world}).rotation; }
  // Where the screen centre's ray meets the floor now: the camera's optical axis.
  engine::Vec3 aimPoint() const {
    const sim::Pose camera = room->cameraPose();
    const engine::Vec3 f = camera.forward();
    return camera.position + f * (-camera.position.y / f.y);
  }
  // Where the level stands in the room: the level's origin, at the content's.
  engine::Vec3 levelInRoom() { return roomPoint(anchor().spawnedObject->transform().position()); }
};

inline void expectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance, const char* what = "") {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

}  // namespace wreckroom::testing
