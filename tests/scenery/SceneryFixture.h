/*
 * Gives each test its own runtime to build JSON objects in, find them by name and step frame by
 * frame, then fails the test if an error was logged along the way.
 */
#pragma once
// Scenery behaviours driven through the engine: objects built from JSON text, steps of a given
// frame time.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneData.h"
#include "support/GameRuntime.h"
#include "support/SceneLookup.h"

namespace wreckroom::testing {

class Scenery : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(rt.log().lines(engine::LogKind::Error), std::vector<std::string>{}); }

  // Returns the first object of the list, so the one a test needs a handle to goes first; the list
  // must not be empty.
  engine::SceneObject& build(std::string_view objects) {
    return *rt.sceneData().buildFromText(objects, nullptr, "test objects").front();
  }
  engine::SceneObject& named(std::string_view name) { return testsupport::objectNamed(rt, name); }
  template <class T>
  T& on(std::string_view name) {
    return testsupport::componentOn<T>(rt, name);
  }
  void steps(int n, float dt) {
    for (int i = 0; i < n; ++i) rt.step(dt);
  }

  testsupport::GameRuntime game{WRECKROOM_SCENERY_DATA};
  // Refers into game, so it must stay declared after it.
  engine::Runtime& rt = game.rt;
};

inline void expectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace wreckroom::testing
