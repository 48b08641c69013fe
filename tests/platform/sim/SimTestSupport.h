#pragma once
// Small rooms built in code for the room and AR tests.
#include <gtest/gtest.h>

#include "platform/sim/Room.h"
#include "platform/sim/ToyCar.h"

namespace simtest {

inline sim::Material woodFloor() {
  sim::Material m;
  m.pattern = sim::Pattern::Wood;
  m.seed = 5;
  return m;
}

// A bare 4 m × 4 m wooden floor with plain walls and a still, even light; the car starts at
// the centre facing +Z and the phone stands 1.2 m high at the south side looking at the centre.
inline sim::RoomDescription bareRoom() {
  sim::RoomDescription r;
  r.name = "bare";
  r.floor.width = 4;
  r.floor.depth = 4;
  r.floor.material = woodFloor();
  r.walls.material.pattern = sim::Pattern::Plain;
  r.car.position = {0, 0};
  r.phone.position = {0, 1.2f, -1.2f};
  r.phone.target = {0, 0, 0};
  return r;
}

// A plain (untextured) box standing on the floor.
inline sim::FurnitureDescription plainBox(engine::Vec2 at, engine::Vec3 size, std::string name = "box") {
  sim::FurnitureDescription f;
  f.name = std::move(name);
  f.kind = sim::FurnitureKind::Box;
  f.position = at;
  f.size = size;
  return f;
}

// A room without tremor, so poses are exact.
inline std::unique_ptr<sim::Room> steadyRoom(sim::RoomDescription description, std::uint64_t seed = 1) {
  auto room = std::make_unique<sim::Room>(std::move(description), seed);
  room->phone().setTremor(sim::Tremor::none());
  return room;
}

inline void expectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace simtest
