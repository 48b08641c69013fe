#pragma once
// A runtime with the physics and destruction components, a floor, and builders for walls of
// chunks and for a figure with a ragdoll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/destruction/Destruction.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

namespace destructiontest {

inline constexpr float kStep = 0.02f;
// The physics world's own gravity, and what one centimetre per world unit would ask for.
inline constexpr float kWorldGravity = 9.81f;
inline constexpr float kCentimetreGravity = 981.0f;

struct Wall {
  engine::SceneObject* object = nullptr;
  destruction::Connectivity* connectivity = nullptr;
  std::vector<std::vector<engine::SceneObject*>> rows;  // bottom row first, left to right
  physics::Rigidbody& body(int row, int column) const {
    return *rows[row][column]->getComponent<physics::Rigidbody>();
  }
};

inline engine::SceneObject& buildFloor(engine::Runtime& rt) {
  engine::SceneObject& o = rt.createObject("Floor");
  o.transform().setPosition({0, -10, 0});
  o.addComponent<physics::BoxCollider>().size = {1000, 20, 1000};
  return o;
}

// A wall of columns × rows chunks of `chunk` size standing on y = 0, its left end at `left`,
// inactive until shown, one unit of mass per chunk.
inline Wall buildWall(engine::Runtime& rt, int columns, int rows, engine::Vec3 chunk = {10, 5, 2},
                      engine::Vec3 left = {0, 0, 0}) {
  Wall w;
  w.object = &rt.createObject("Wall");
  w.object->setTag("ConnectedCluster");
  w.object->setActive(false);
  w.object->transform().setPosition(left);
  w.connectivity = &w.object->addComponent<destruction::Connectivity>();
  w.connectivity->mass = static_cast<float>(columns * rows);
  for (int r = 0; r < rows; ++r) {
    w.rows.emplace_back();
    for (int c = 0; c < columns; ++c) {
      engine::SceneObject& piece = rt.createObject("c" + std::to_string(r) + std::to_string(c), w.object);
      piece.transform().setLocalPosition({(c + 0.5f) * chunk.x, (r + 0.5f) * chunk.y, 0});
      piece.addComponent<physics::BoxCollider>().size = chunk;
      w.rows.back().push_back(&piece);
    }
  }
  return w;
}

// A figure about 19 units tall standing on y = 0 at `at`: its ragdoll object "skelett" (inactive)
// holds pelvis, torso, head, arms and legs, each hanging on the one above it.
inline engine::SceneObject& buildFigure(engine::Runtime& rt, engine::Vec3 at) {
  engine::SceneObject& skelett = rt.createObject("skelett");
  skelett.setActive(false);
  skelett.transform().setPosition(at);
  skelett.addComponent<destruction::Ragdoll>();
  const auto bone = [&](const char* name, engine::SceneObject& parent, engine::Vec3 local, float radius, float length,
                        float mass) -> destruction::RagdollBone& {
    engine::SceneObject& o = rt.createObject(name, &parent);
    o.transform().setLocalPosition(local);
    auto& capsule = o.addComponent<physics::CapsuleCollider>();
    capsule.radius = radius;
    capsule.height = length;
    capsule.center = {0, local.y > 0 ? length / 2 : -length / 2, 0};  // up the spine, down the limbs
    auto& b = o.addComponent<destruction::RagdollBone>();
    b.mass = mass;
    return b;
  };
  engine::SceneObject& pelvis = bone("Pelvis", skelett, {0, 9, 0}, 1.5f, 3, 3).object();
  engine::SceneObject& torso = bone("Torso", pelvis, {0, 1.5f, 0}, 1.8f, 5, 3).object();
  bone("Head", torso, {0, 5.5f, 0}, 1.4f, 2.8f, 1);
  for (float side : {-1.0f, 1.0f}) {
    engine::SceneObject& upperArm = bone("UpperArm", torso, {2.6f * side, 4.5f, 0}, 0.7f, 4, 0.5f).object();
    destruction::RagdollBone& forearm = bone("Forearm", upperArm, {0, -4, 0}, 0.6f, 4, 0.4f);
    forearm.joint = destruction::RagdollJoint::Hinge;
    forearm.axis = engine::Vec3::right();
    engine::SceneObject& thigh = bone("Thigh", pelvis, {1.0f * side, -1, 0}, 0.9f, 4, 1.5f).object();
    destruction::RagdollBone& shin = bone("Shin", thigh, {0, -4, 0}, 0.8f, 4, 1);
    shin.joint = destruction::RagdollJoint::Hinge;
    shin.axis = engine::Vec3::right();
    shin.lowerLimit = -120;
    shin.upperLimit = 0;
  }
  return skelett;
}

class DestructionTest : public ::testing::Test {
 public:
  DestructionTest() {
    physics::registerComponents();
    destruction::registerComponents();
  }

  physics::World& world() { return rt.system<physics::World>(); }
  void setGravity(float g) { world().setGravity({0, -g, 0}); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) rt.step(kStep);
  }
  engine::SceneObject& floor() { return buildFloor(rt); }
  Wall wall(int columns, int rows, engine::Vec3 chunk = {10, 5, 2}, engine::Vec3 left = {0, 0, 0}) {
    return buildWall(rt, columns, rows, chunk, left);
  }

  // A blow on some chunks, as a blast would give it.
  static void strike(Wall& w, const std::vector<physics::Rigidbody*>& bodies, engine::Vec3 impulse) {
    std::vector<destruction::BodyImpulse> blows;
    for (physics::Rigidbody* b : bodies) {
      b->addForce(impulse, physics::ForceMode::Impulse);
      blows.push_back({b, impulse});
    }
    w.connectivity->breakOverloadedLinks(blows);
  }

  engine::Runtime rt{engine::RuntimeOptions{}};
};

}  // namespace destructiontest
