#pragma once
// Drives the round gameplay through the engine over the fixture data in tests/gameplay/data: its
// templates (a car, start zones, a zombie, breakable houses, effects) and scenes, in centimetres,
// with the game's types, systems and gravity. Frames last one physics step unless a test says
// otherwise, so physics time and frame time agree exactly.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/FloatVariabelSO.h"
#include "core/SoGameStateManager.h"
#include "gameplay/GameModeDestroy.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneData.h"
#include "platform/media/Audio.h"
#include "platform/physics/Physics.h"
#include "support/GameRuntime.h"
#include "support/SceneLookup.h"

namespace wreckroom::testing {

inline constexpr float kStep = 0.02f;  // the physics step

class Gameplay : public ::testing::Test {
 protected:
  SoGameStateManager& store() { return rt.assets().load<SoGameStateManager>(kGameStateManagerAsset); }
  FloatVariabelSO& score() { return rt.assets().load<FloatVariabelSO>(kDestructionScoreAsset); }
  GameState state() { return store().gameState; }
  void setState(GameState s) { store().UpdateGameState(s); }

  // Objects from JSON text (the "objects" of a scene file); the roots.
  std::vector<engine::SceneObject*> build(std::string_view objects) {
    return rt.sceneData().buildFromText(objects, nullptr, "test objects");
  }
  engine::SceneObject& make(std::string_view templateName, engine::Vec3 at = {},
                            engine::SceneObject* parent = nullptr) {
    return rt.instantiate(rt.templateNamed(templateName), at, engine::Quat::identity(), parent);
  }

  void step(float dt = kStep) { rt.step(dt); }
  void steps(int n, float dt = kStep) {
    for (int i = 0; i < n; ++i) step(dt);
  }
  // Steps of one physics step each until `seconds` of game time have gone by.
  void run(float seconds) { steps(static_cast<int>(seconds / kStep + 0.5f)); }

  // Scene objects by name, inactive ones included; named and on throw when there is none.
  engine::SceneObject& named(std::string_view name) { return testsupport::objectNamed(rt, name); }
  bool exists(std::string_view name) { return testsupport::findNamed(rt, name) != nullptr; }
  template <class T>
  T& on(std::string_view name) {
    return testsupport::componentOn<T>(rt, name);
  }

  // A floor, the score display "ScoreText" and the level's object with its win condition: what
  // the hits of zombies and obstacles need around them.
  GameModeDestroy& buildArena() {
    build(R"([{"name": "ScoreText", "components": [{"type": "Text"}]},
              {"name": "Floor", "components": [{"type": "BoxCollider", "size": [600, 10, 600], "center": [0, -5, 0]}]},
              {"name": "Level", "tag": "Level", "components": [{"type": "GameModeDestroy"}]}])");
    return on<GameModeDestroy>("Level");
  }

  // The car's scripted path: its body is moved at the next physics step, as a kinematic body is
  // moved, so that it pushes what it meets.
  void driveTo(engine::SceneObject& car, engine::Vec3 to, float speed) {
    auto& body = *car.getComponent<physics::Rigidbody>();
    for (engine::Vec3 at = car.transform().position(); at != to;) {
      at = engine::moveTowards(at, to, speed * kStep);
      body.movePosition(at);
      step();
    }
  }

  std::vector<std::string> warnings() const { return rt.log().lines(engine::LogKind::Warning); }
  std::vector<std::string> errors() const { return rt.log().lines(engine::LogKind::Error); }
  const std::vector<media::PlayedSound>& sounds() const { return rt.system<media::Audio>().recorder()->sounds(); }

  testsupport::GameRuntime game{WRECKROOM_GAMEPLAY_DATA};
  engine::Runtime& rt = game.rt;
};

}  // namespace wreckroom::testing
