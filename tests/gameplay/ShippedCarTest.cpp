// The game's own car colliders (the real car's and the simulated car's) count down on the game's
// start zone and push what they drive into, under the game's gravity.
#include "GameplayFixture.h"
#include "app/AllComponents.h"
#include "tracking/StationaryState.h"

namespace wreckroom::testing {
namespace {

TEST(ShippedCar, BothCarsCountDownOnTheStartZoneAndPushWhatTheyMeet) {
  testsupport::GameRuntime shipped(WRECKROOM_ASSETS_DIR);
  engine::Runtime& game = shipped.rt;
  EXPECT_EQ(game.system<physics::World>().gravity(), kGameGravity);  // the game's centimetres
  auto& store = game.assets().load<SoGameStateManager>(kGameStateManagerAsset);
  game.sceneData().buildFromText(
      R"([{"name": "Floor", "components": [{"type": "BoxCollider", "size": [20, 1, 20], "center": [0, -0.65, 0]}]}])",
      nullptr, "floor");
  for (const char* car : {"ToyCarCollider", "VirtualCar"}) {
    SCOPED_TRACE(car);
    store.UpdateGameState(GameState::PutCarInPosition);
    engine::SceneObject& zone = game.instantiate(game.templateNamed("StartZone"));
    engine::SceneObject& box = game.createObject("Box");
    box.transform().setPosition({0, 0, 1});
    box.addComponent<physics::BoxCollider>().size = {0.2f, 0.2f, 0.2f};
    box.addComponent<physics::Rigidbody>();
    engine::SceneObject& o = game.instantiate(game.templateNamed(car));
    for (int i = 0; i < 60; ++i) game.step(kStep);
    EXPECT_EQ(store.gameState, GameState::wait);

    auto& body = *o.getComponent<physics::Rigidbody>();
    for (int i = 1; i <= 50; ++i) {
      body.movePosition({0, 0, i * 0.02f});
      game.step(kStep);
    }
    EXPECT_EQ(store.gameState, GameState::round);    // the flick left the zone
    EXPECT_GT(box.transform().position().z, 1.05f);  // pushed ahead of the car
    for (engine::SceneObject* x : {&zone, &box, &o}) x->destroy();
    game.step(kStep);
  }
  EXPECT_EQ(game.log().lines(engine::LogKind::Error), std::vector<std::string>{});
}

}  // namespace
}  // namespace wreckroom::testing
