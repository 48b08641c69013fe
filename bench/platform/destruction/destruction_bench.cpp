// The physics step time of the hardest level while it breaks apart: two houses of 60 chunks, a
// shed, four fences of 10 chunks, 8 figures going limp, a car driven through it all and three
// barrels exploding. The same scene plays three times (it is deterministic); each step's time is
// the fastest of its three plays, so that the machine's other work does not count.
// Targets: median step at most 1 ms, worst step at most 4 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/destruction/Destruction.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

namespace {

using engine::Vec3;

constexpr float kStep = 0.02f;
constexpr int kSteps = 400;  // eight seconds
constexpr int kPlays = 3;

engine::SceneObject& chunk(engine::Runtime& rt, engine::SceneObject& structure, Vec3 min, Vec3 size) {
  engine::SceneObject& o = rt.createObject("Chunk", &structure);
  o.transform().setLocalPosition(min + size * 0.5f);
  o.addComponent<physics::BoxCollider>().size = size;
  return o;
}

destruction::Connectivity& structure(engine::Runtime& rt, Vec3 at, float mass, float strength) {
  engine::SceneObject& o = rt.createObject("Structure");
  o.setTag("ConnectedCluster");
  o.setActive(false);  // shown once its chunks are there, as a broken version is
  o.transform().setPosition(at);
  auto& c = o.addComponent<destruction::Connectivity>();
  c.mass = mass;
  c.linkStrength = strength;
  c.anchorStrength = 2 * strength;
  c.strengthVariation = 0.3f;
  return c;
}

// Four walls of columns × rows chunks on a square footprint, and a roof of slabs.
void house(engine::Runtime& rt, Vec3 at, float side, int columns, int rows, float height, float strength) {
  auto& c = structure(rt, at, static_cast<float>(4 * columns * rows), strength);
  engine::SceneObject& o = c.object();
  const float t = 2, w = side / columns, h = height / rows, inner = side - 2 * t;
  const int sideColumns = std::max(1, columns - 1);
  for (int r = 0; r < rows; ++r) {
    for (int i = 0; i < columns; ++i) {
      chunk(rt, o, {i * w, r * h, 0}, {w, h, t});
      chunk(rt, o, {i * w, r * h, side - t}, {w, h, t});
    }
    for (int i = 0; i < sideColumns; ++i) {
      const float d = inner / sideColumns;
      chunk(rt, o, {0, r * h, t + i * d}, {t, h, d});
      chunk(rt, o, {side - t, r * h, t + i * d}, {t, h, d});
    }
  }
  for (int i = 0; i < columns; ++i) chunk(rt, o, {i * w, height, 0}, {w, t, side});
}

void fence(engine::Runtime& rt, Vec3 at, int pieces, float strength) {
  auto& c = structure(rt, at, static_cast<float>(pieces), strength);
  for (int i = 0; i < pieces; ++i) chunk(rt, c.object(), {i * 4.0f, 0, 0}, {4, 6, 1});
}

// A figure of 11 bones, as the game's zombies carry.
engine::SceneObject& figure(engine::Runtime& rt, Vec3 at) {
  engine::SceneObject& skelett = rt.createObject("skelett");
  skelett.setActive(false);
  skelett.transform().setPosition(at);
  skelett.addComponent<destruction::Ragdoll>();
  const auto bone = [&](engine::SceneObject& parent, Vec3 local, float radius, float length,
                        destruction::RagdollJoint joint) -> engine::SceneObject& {
    engine::SceneObject& o = rt.createObject("Bone", &parent);
    o.transform().setLocalPosition(local);
    auto& capsule = o.addComponent<physics::CapsuleCollider>();
    capsule.radius = radius;
    capsule.height = length;
    capsule.center = {0, local.y > 0 ? length / 2 : -length / 2, 0};
    auto& b = o.addComponent<destruction::RagdollBone>();
    b.joint = joint;
    b.axis = joint == destruction::RagdollJoint::Hinge ? Vec3::right() : Vec3::up();
    return o;
  };
  using J = destruction::RagdollJoint;
  engine::SceneObject& pelvis = bone(skelett, {0, 9, 0}, 1.5f, 3, J::ConeTwist);
  engine::SceneObject& torso = bone(pelvis, {0, 1.5f, 0}, 1.8f, 5, J::ConeTwist);
  bone(torso, {0, 5.5f, 0}, 1.4f, 2.8f, J::ConeTwist);
  for (float s : {-1.0f, 1.0f}) {
    bone(bone(torso, {2.6f * s, 4.5f, 0}, 0.7f, 4, J::ConeTwist), {0, -4, 0}, 0.6f, 4, J::Hinge);
    bone(bone(pelvis, {1.0f * s, -1, 0}, 0.9f, 4, J::ConeTwist), {0, -4, 0}, 0.8f, 4, J::Hinge);
  }
  return skelett;
}

struct Level {
  std::vector<engine::SceneObject*> figures;
  std::vector<destruction::Bomb*> barrels;
  physics::Rigidbody* car = nullptr;
  std::vector<destruction::Connectivity*> structures;
};

Level build(engine::Runtime& rt, float gravity) {
  rt.system<physics::World>().setGravity({0, -gravity, 0});
  const float strength = gravity * 0.1f;  // holds each structure up under its own weight
  engine::SceneObject& floor = rt.createObject("Floor");
  floor.transform().setPosition({0, -10, 0});
  floor.addComponent<physics::BoxCollider>().size = {600, 20, 600};
  Level level;
  house(rt, {0, 0, 0}, 40, 4, 4, 35, strength);      // 16 + 16 + 12 + 12 walls, 4 roof slabs: 60
  house(rt, {0, 0, 120}, 40, 4, 4, 35, strength);
  house(rt, {80, 0, 60}, 20, 2, 3, 18, strength);    // the shed: 20
  for (int i = 0; i < 4; ++i) fence(rt, {-60.0f + 40 * i, 0, 80}, 10, strength);
  for (int i = 0; i < 8; ++i) level.figures.push_back(&figure(rt, {-40.0f + 15 * i, 0, 60 + 8.0f * (i % 2)}));
  const Vec3 barrels[] = {{45, 5, 20}, {-20, 5, 84}, {45, 5, 140}};
  for (const Vec3& at : barrels) {
    engine::SceneObject& o = rt.createObject("Barrel");
    o.transform().setPosition(at);
    auto& b = o.addComponent<destruction::Bomb>();
    b.radius = 35;
    b.force = 30 * strength;
    b.upLift = 10;
    level.barrels.push_back(&b);
  }
  engine::SceneObject& car = rt.createObject("Car");
  car.transform().setPosition({20, 2, -30});
  car.addComponent<physics::BoxCollider>().size = {4, 3.5f, 8};
  level.car = &car.addComponent<physics::Rigidbody>();
  level.car->isKinematic = true;
  level.structures = rt.findObjectsOfType<destruction::Connectivity>(true);
  for (destruction::Connectivity* c : level.structures) c->object().setActive(true);
  return level;
}

struct Play {
  std::vector<double> stepMs;
  float integrity = 0;  // the average at the end
  int brokenLinks = 0;
};

Play play(float gravity) {
  engine::Runtime rt{engine::RuntimeOptions{}};
  Level level = build(rt, gravity);
  Play out;
  for (int i = 0; i < kSteps; ++i) {
    const float t = i * kStep;
    // The car drives through the first house, a fence and the second house at 1.5 m/s.
    level.car->movePosition({20, 2, -30 + 150 * t});
    if (i < 8) level.figures[static_cast<std::size_t>(i)]->setActive(true);
    if (i == 50 || i == 100 || i == 150) level.barrels[static_cast<std::size_t>(i / 50 - 1)]->explode(0);
    const auto start = std::chrono::steady_clock::now();
    rt.step(kStep);
    out.stepMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  for (destruction::Connectivity* c : level.structures) {
    out.integrity += c->integrity() / level.structures.size();
    out.brokenLinks += c->brokenLinkCount();
  }
  return out;
}

void report(float gravity) {
  std::vector<double> fastest(kSteps, 1e30);
  Play run;
  for (int p = 0; p < kPlays; ++p) {
    run = play(gravity);
    for (int i = 0; i < kSteps; ++i) fastest[i] = std::min(fastest[i], run.stepMs[i]);
  }
  std::vector<double> sorted = fastest;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[kSteps / 2];
  const double worst = sorted.back();
  std::printf("gravity %.2f units/s^2: %d steps of %.2f s; at the end %d links broken, mean integrity %.1f %%\n",
              gravity, kSteps, kStep, run.brokenLinks, run.integrity);
  std::printf("  physics step median %.3f ms (target <= 1 ms) %s, worst %.3f ms (target <= 4 ms) %s\n", median,
              median <= 1 ? "ok" : "MISSED", worst, worst <= 4 ? "ok" : "MISSED");
}

}  // namespace

int main() {
  physics::registerComponents();
  destruction::registerComponents();
  std::printf("bench_destruction: 2 houses of 60 chunks, a shed of 20, 4 fences of 10, 8 ragdolls, 3 blasts, a car\n");
  report(9.81f);   // the physics world's gravity
  report(981.0f);  // a centimetre world's
  return 0;
}
