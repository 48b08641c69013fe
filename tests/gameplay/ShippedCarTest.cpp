// The game's own car colliders (the real car's and the simulated car's), toy cars in centimetres,
// count down on the game's start zone with their flash, ring and sound, and push what they drive
// into, under the game's gravity.
#include "GameplayFixture.h"
#include "app/AllComponents.h"
#include "platform/media/Media.h"
#include "tracking/StationaryState.h"

namespace wreckroom::testing {
namespace {

TEST(ShippedCar, BothCarsCountDownOnTheStartZoneAndPushWhatTheyMeet) {
  testsupport::GameRuntime shipped(WRECKROOM_ASSETS_DIR);
  engine::Runtime& game = shipped.rt;
  EXPECT_EQ(game.system<physics::World>().gravity(), kGameGravity);  // the game's centimetres
  auto& store = game.assets().load<SoGameStateManager>(kGameStateManagerAsset);
  game.sceneData().buildFromText(
      R"([{"name": "Floor", "components": [{"type": "BoxCollider", "size": [200, 10, 200], "center": [0, -5, 0]}]},
          {"name": "Countdown", "tag": "CountDownCarDetected", "components": [{"type": "Text"}]}])",
      nullptr, "floor");
  for (const char* car : {"ToyCarCollider", "VirtualCar"}) {
    SCOPED_TRACE(car);
    store.UpdateGameState(GameState::PutCarInPosition);
    engine::SceneObject& zone = game.instantiate(game.templateNamed("StartZone"));
    engine::SceneObject& box = game.createObject("Box");
    box.transform().setPosition({0, 2, 20});
    box.addComponent<physics::BoxCollider>().size = {4, 4, 4};
    box.addComponent<physics::Rigidbody>();
    engine::SceneObject& o = game.instantiate(game.templateNamed(car));
    const auto* collider = o.getComponent<physics::BoxCollider>();
    EXPECT_EQ(collider->size, (engine::Vec3{4, 3.5f, 8}));  // a toy car, on the floor
    EXPECT_EQ(collider->center.y, 1.75f);
    const std::size_t soundsBefore = game.system<media::Audio>().recorder()->sounds().size();
    for (int i = 0; i < 25; ++i) game.step(kStep);
    EXPECT_NE(testsupport::findNamed(game, "CarFlash"), nullptr);  // the countdown's effects
    EXPECT_NE(testsupport::findNamed(game, "StartRing"), nullptr);
    EXPECT_EQ(game.system<media::Audio>().recorder()->sounds().size(), soundsBefore + 1);
    for (int i = 0; i < 35; ++i) game.step(kStep);
    EXPECT_EQ(store.gameState, GameState::wait);
    EXPECT_EQ(testsupport::findNamed(game, "CarFlash"), nullptr);
    EXPECT_TRUE(o.getComponentInChildren<media::ParticleSystem>(true)->isPlaying());  // the car's sparks

    auto& body = *o.getComponent<physics::Rigidbody>();
    for (int i = 1; i <= 50; ++i) {
      body.movePosition({0, 0, i * 0.6f});
      game.step(kStep);
    }
    EXPECT_EQ(store.gameState, GameState::round);    // the flick left the zone
    EXPECT_GT(box.transform().position().z, 21.0f);  // pushed ahead of the car
    for (engine::SceneObject* x : {&zone, &box, &o}) x->destroy();
    game.step(kStep);
  }
  EXPECT_EQ(game.log().lines(engine::LogKind::Error), std::vector<std::string>{});
}

}  // namespace
}  // namespace wreckroom::testing
