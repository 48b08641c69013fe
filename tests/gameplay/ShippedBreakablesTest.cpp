// The breakables the later levels are laid around, rammed by a car-sized kinematic box at the
// virtual car's speed: each stands until the car meets a post, and is down once it has (a
// billboard's board does not hang on one post).
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "platform/destruction/Destruction.h"

namespace wreckroom::testing {
namespace {

struct Pass {
  engine::Vec3 from, to;  // the car's path, in the prop's space (the prop stands at the origin)
  float integrityAfter;   // of its broken version, once it has settled
};

struct Ramming {
  const char* name;
  const char* prop;
  std::vector<Pass> passes;
};

class ShippedBreakable : public ::testing::TestWithParam<Ramming> {};

TEST_P(ShippedBreakable, FallsToThePassesLaidForIt) {
  testsupport::GameRuntime game(WRECKROOM_ASSETS_DIR);
  engine::Runtime& rt = game.rt;
  rt.sceneData().buildFromText(
      R"([{"name": "Floor", "components": [{"type": "BoxCollider", "size": [200, 10, 200], "center": [0, -5, 0]}]}])",
      nullptr, "floor");
  engine::SceneObject& prop = rt.instantiate(rt.templateNamed(GetParam().prop));
  engine::SceneObject& car = rt.createObject("Car");
  car.transform().setPosition({0, 0, -80});  // clear of the prop until its passes
  car.addComponent<physics::BoxCollider>().size = {4, 3.5f, 8};
  car.getComponent<physics::BoxCollider>()->center = {0, 1.75f, 0};
  auto& body = car.addComponent<physics::Rigidbody>();
  body.isKinematic = true;
  for (int i = 0; i < 25; ++i) rt.step(kStep);
  const auto* broken = prop.children().front()->getComponent<destruction::Connectivity>();
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->integrity(), 100) << "standing untouched";

  for (const Pass& pass : GetParam().passes) {
    car.transform().setPosition(pass.from);
    rt.step(kStep);
    constexpr float kSpeed = 100;  // the virtual car's centimetres a second
    for (int i = 0; i < 200 && car.transform().position() != pass.to; ++i) {
      body.movePosition(engine::moveTowards(car.transform().position(), pass.to, kSpeed * kStep));
      rt.step(kStep);
    }
    for (int i = 0; i < 150; ++i) rt.step(kStep);  // three seconds to settle
    EXPECT_NEAR(broken->integrity(), pass.integrityAfter, 0.5f) << "after the pass to " << pass.to.x << ", "
                                                                << pass.to.z;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Props, ShippedBreakable,
    ::testing::Values(Ramming{"WatchtowerAtItsPost", "Watchtower", {{{-30, 0, 0}, {30, 0, 0}, 0}}},
                      // Under the board between the posts first, then across the board's line
                      // through one post or the other.
                      Ramming{"BillboardAtItsLeftPost",
                              "Billboard",
                              {{{0, 0, -20}, {0, 0, 20}, 100}, {{-15, 0, -20}, {-15, 0, 20}, 0}}},
                      Ramming{"BillboardAtItsRightPost",
                              "Billboard",
                              {{{0, 0, -20}, {0, 0, 20}, 100}, {{15, 0, 20}, {15, 0, -20}, 0}}}),
    [](const ::testing::TestParamInfo<Ramming>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wreckroom::testing
