// The breakables the later levels are laid around, rammed by a car-sized kinematic box at the
// virtual car's speed: each stands until the car meets a post, and is down once it has (a
// billboard's board does not hang on one post). And the rows of barrels they lay: the car sets
// off the first, and its blast the next. And the barn, which takes two pushes.
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "core/SoGameStateManager.h"
#include "platform/destruction/Destruction.h"
#include "platform/media/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "support/SceneLookup.h"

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

// The shipped assets on a floor, and a car-sized kinematic box clear of what stands at the origin.
struct PropsOnAFloor {
  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  engine::Runtime& rt = game.rt;
  engine::SceneObject& car = makeCar();
  physics::Rigidbody& body = *car.getComponent<physics::Rigidbody>();

  engine::SceneObject& makeCar() {
    rt.sceneData().buildFromText(
        R"([{"name": "Floor", "components": [{"type": "BoxCollider", "size": [200, 10, 200], "center": [0, -5, 0]}]}])",
        nullptr, "floor");
    engine::SceneObject& c = rt.createObject("Car");
    c.transform().setPosition({0, 0, -80});
    c.addComponent<physics::BoxCollider>().size = {4, 3.5f, 8};
    c.getComponent<physics::BoxCollider>()->center = {0, 1.75f, 0};
    c.addComponent<physics::Rigidbody>().isKinematic = true;
    return c;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) rt.step(kStep);
  }
  // Drives the car from `from` to `to` at the virtual car's speed.
  void drive(engine::Vec3 from, engine::Vec3 to) {
    car.transform().setPosition(from);
    rt.step(kStep);
    constexpr float kSpeed = 100;  // the virtual car's centimetres a second
    for (int i = 0; i < 200 && car.transform().position() != to; ++i) {
      body.movePosition(engine::moveTowards(car.transform().position(), to, kSpeed * kStep));
      rt.step(kStep);
    }
  }
};

class ShippedBreakable : public ::testing::TestWithParam<Ramming>, protected PropsOnAFloor {};

TEST_P(ShippedBreakable, FallsToThePassesLaidForIt) {
  engine::SceneObject& prop = rt.instantiate(rt.templateNamed(GetParam().prop));
  steps(25);
  const auto* broken = prop.children().front()->getComponent<destruction::Connectivity>();
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->integrity(), 100) << "standing untouched";

  for (const Pass& pass : GetParam().passes) {
    drive(pass.from, pass.to);
    steps(150);  // three seconds to settle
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

struct BarrelRow {
  const char* name;
  float spacing;  // between the two barrels
  bool chains;
};

class ShippedBarrels : public ::testing::TestWithParam<BarrelRow>, protected PropsOnAFloor {};

TEST_P(ShippedBarrels, TheFirstSetsOffTheNextAtTheSpacingTheLevelsLay) {
  const engine::Ref<engine::SceneObject> first = &rt.instantiate(rt.templateNamed("ExplosiveBarrel"));
  const engine::Ref<engine::SceneObject> next = &rt.instantiate(rt.templateNamed("ExplosiveBarrel"));
  next->transform().setPosition({GetParam().spacing, 0, 0});
  steps(25);
  ASSERT_TRUE(first && next) << "nothing goes off untouched";

  drive({0, 0, -30}, {0, 0, -8});  // the car's nose into the first one's trigger
  steps(175);                      // its delay and a little
  EXPECT_FALSE(first) << "rammed, it went off";
  ASSERT_TRUE(next) << "the next one waits its own delay";
  EXPECT_EQ(next->getComponent<media::Animator>()->GetBool("gotTriggered"), GetParam().chains);
  steps(150);
  EXPECT_EQ(static_cast<bool>(next), !GetParam().chains);
}

// Levels 7-29 lay their rows and pairs 10 to 17 apart; two barrels 30 apart are apart.
INSTANTIATE_TEST_SUITE_P(Spacings, ShippedBarrels,
                         ::testing::Values(BarrelRow{"Close", 10, true}, BarrelRow{"Wide", 17, true},
                                           BarrelRow{"Apart", 30, false}),
                         [](const ::testing::TestParamInfo<BarrelRow>& info) { return std::string(info.param.name); });

struct SecondPush {
  const char* name;
  engine::Vec3 from, to;  // in the barn's space; the first push goes in at its door
};

class ShippedBarn : public ::testing::TestWithParam<SecondPush>, protected PropsOnAFloor {
 protected:
  void enter(GameState s) { rt.assets().load<SoGameStateManager>(kGameStateManagerAsset).UpdateGameState(s); }
};

TEST_P(ShippedBarn, OnePushLeavesItStandingAndASecondBringsItDown) {
  engine::SceneObject& barn = rt.instantiate(rt.templateNamed("Barn"));
  engine::SceneObject& broken = *barn.children().front();
  const auto* cluster = broken.getComponent<destruction::Connectivity>();
  ASSERT_NE(cluster, nullptr);
  const auto standsWhole = [&] { return barn.getComponent<render::MeshRenderer>()->enabled() && !broken.activeSelf(); };
  steps(25);

  drive({0, 0, -40}, {0, 0, 20});  // outside a round: no push at all
  EXPECT_TRUE(standsWhole());
  EXPECT_FALSE(testsupport::objectNamed(rt, "BarnCracks").activeSelf());

  enter(GameState::round);
  drive({0, 0, -40}, {0, 0, 30});  // in at the door and out at the back: one push, however long it touches
  steps(150);
  EXPECT_TRUE(standsWhole()) << "one push leaves it standing";
  EXPECT_TRUE(testsupport::objectNamed(rt, "BarnCracks").activeSelf()) << "cracked";

  enter(GameState::PutCarInPosition);
  enter(GameState::round);
  drive(GetParam().from, GetParam().to);
  steps(150);
  EXPECT_TRUE(broken.activeSelf());
  EXPECT_EQ(cluster->integrity(), 0) << "the second push brings it down";
}

INSTANTIATE_TEST_SUITE_P(Sides, ShippedBarn,
                         ::testing::Values(SecondPush{"AtTheDoorAgain", {0, 0, -40}, {0, 0, 30}},
                                           SecondPush{"FromBehind", {0, 0, 30}, {0, 0, -30}},
                                           SecondPush{"IntoASide", {-40, 0, 2}, {30, 0, 2}},
                                           SecondPush{"IntoTheOtherSide", {40, 0, -2}, {-30, 0, -2}},
                                           SecondPush{"OutAtTheBackFromWhereTheFirstStopped", {0, 0, 0}, {0, 0, 30}}),
                         [](const ::testing::TestParamInfo<SecondPush>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wreckroom::testing
