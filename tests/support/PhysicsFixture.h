/*
 * Gives a physics test a runtime with a physics world in it and a written trace of the trigger
 * callbacks its objects receive. The shape builders go through object(), which hangs a recorder on
 * the new object before the collider is added. The recorders append to one list in the fixture, so
 * the order of reports across objects is kept. A test places objects, advances time with steps()
 * and compares what takeReports() returns.
 */
#pragma once
// A runtime with the physics components and world, builders for collider objects and a recorder
// of trigger reports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

namespace physicstest {

inline constexpr float kStep = 0.02f;

// Writes every trigger report it gets as "<own object> <phase> <other object>/<other type>".
class TriggerRecorder : public engine::Component {
 public:
  // Not owned and not checked for null, so it must be set before the first report arrives;
  // object() does so as it adds the component.
  std::vector<std::string>* out = nullptr;
  std::function<void(engine::Component& other)> onEnter;  // runs after the entry is written

 protected:
  void onTriggerEnter(engine::Component& other) override {
    write("enter", other);
    if (onEnter) onEnter(other);
  }
  void onTriggerStay(engine::Component& other) override { write("stay", other); }
  void onTriggerExit(engine::Component& other) override { write("exit", other); }

 private:
  void write(const char* phase, engine::Component& other) {
    out->push_back(object().name() + " " + phase + " " + other.object().name() + "/" + other.typeName());
  }
};

class PhysicsTest : public ::testing::Test {
 public:
  PhysicsTest() {
    physics::registerComponents();
    rt.installSystem<physics::World>();
  }

  engine::SceneObject& object(const std::string& name, engine::Vec3 position) {
    engine::SceneObject& o = rt.createObject(name);
    o.transform().setPosition(position);
    o.addComponent<TriggerRecorder>().out = &reports;
    return o;
  }
  engine::SceneObject& box(const std::string& name, engine::Vec3 position, engine::Vec3 size = engine::Vec3::one(),
                           bool trigger = false) {
    engine::SceneObject& o = object(name, position);
    auto& c = o.addComponent<physics::BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    return o;
  }
  engine::SceneObject& sphere(const std::string& name, engine::Vec3 position, float radius, bool trigger = false) {
    engine::SceneObject& o = object(name, position);
    auto& c = o.addComponent<physics::SphereCollider>();
    c.radius = radius;
    c.isTrigger = trigger;
    return o;
  }
  engine::SceneObject& capsule(const std::string& name, engine::Vec3 position, float radius, float height,
                               physics::CapsuleDirection direction, bool trigger = false) {
    engine::SceneObject& o = object(name, position);
    auto& c = o.addComponent<physics::CapsuleCollider>();
    c.radius = radius;
    c.height = height;
    c.direction = direction;
    c.isTrigger = trigger;
    return o;
  }
  // Advances simulated time by n * 0.02 s, so steps(50) is one second.
  void steps(int n) {
    for (int i = 0; i < n; ++i) rt.step(kStep);
  }
  // Leaves the list empty, so the next call returns just what was reported since this one.
  std::vector<std::string> takeReports() { return std::exchange(reports, {}); }
  physics::World& world() { return rt.system<physics::World>(); }

  // Declared before rt and so destroyed after it: recorders inside the runtime point at this list,
  // which has to outlive them.
  std::vector<std::string> reports;
  engine::Runtime rt{engine::RuntimeOptions{}};
};

inline void expectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace physicstest
