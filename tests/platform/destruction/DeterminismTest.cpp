#include <vector>

#include "DestructionTestSupport.h"

namespace destructiontest {
namespace {

using engine::Vec3;

// A wall with links of varied strength, a figure, a car thrown at the wall and a bomb going off
// beside it; every body's position after two seconds.
std::vector<Vec3> play(int seed) {
  engine::Runtime rt{engine::RuntimeOptions{}};
  rt.system<physics::World>().setGravity({0, -kCentimetreGravity, 0});
  buildFloor(rt);
  Wall w = buildWall(rt, 6, 4);
  w.connectivity->linkStrength = 100;
  w.connectivity->anchorStrength = 200;
  w.connectivity->strengthVariation = 0.5f;
  w.connectivity->seed = seed;
  w.object->setActive(true);
  buildFigure(rt, {30, 0, 15}).setActive(true);
  engine::SceneObject& car = rt.createObject("Car");
  car.transform().setPosition({20, 2, -8});
  car.addComponent<physics::BoxCollider>().size = {4, 3.5f, 8};
  auto& body = car.addComponent<physics::Rigidbody>();
  body.mass = 10;
  body.setVelocity({0, 0, 100});
  engine::SceneObject& barrel = rt.createObject("Barrel");
  barrel.transform().setPosition({50, 2, 5});
  auto& bomb = barrel.addComponent<destruction::Bomb>();
  bomb.radius = 40;
  bomb.force = 400;
  bomb.upLift = 5;
  bomb.explode(0.5f);
  for (int i = 0; i < 100; ++i) rt.step(kStep);
  std::vector<Vec3> positions;
  for (physics::Rigidbody* b : rt.findObjectsOfType<physics::Rigidbody>()) positions.push_back(b->position());
  return positions;
}

TEST(Determinism, SameSeedAndStepsGiveTheSameTrajectories) {
  physics::registerComponents();
  destruction::registerComponents();
  const std::vector<Vec3> first = play(7);
  ASSERT_EQ(first.size(), 24u + 11u + 1u);
  EXPECT_EQ(play(7), first);  // exactly, not nearly
  EXPECT_NE(play(8), first);  // the seed does make a difference
}

}  // namespace
}  // namespace destructiontest
