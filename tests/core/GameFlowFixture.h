#pragma once
// Drives the game through the engine on the shipped scene data: the main menu, then the game
// scene as the play button loads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/AllComponents.h"
#include "app/WalkThrough.h"
#include "core/FloatVariabelSO.h"
#include "core/SoGameStateManager.h"
#include "core/UIManger.h"
#include "persistence/SaveUtility.h"
#include "persistence/UnlockStates.h"
#include "placement/MakeAppearOnPlane.h"
#include "placement/levelPlacingUI.h"
#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"
#include "support/GameRuntime.h"
#include "support/TempDir.h"

namespace wreckroom::testing {

inline constexpr float kFrame = 1.0f / 30.0f;

using testsupport::TempDir;

class GameFlow : public ::testing::Test {
 protected:
  explicit GameFlow(std::filesystem::path assets = WRECKROOM_ASSETS_DIR) : game(std::move(assets)) {}

  void TearDown() override { EXPECT_EQ(rt.log().lines(engine::LogKind::Error), std::vector<std::string>{}); }

  SoGameStateManager& store() { return rt.assets().load<SoGameStateManager>(kGameStateManagerAsset); }
  FloatVariabelSO& score() { return rt.assets().load<FloatVariabelSO>(kDestructionScoreAsset); }
  UIManger& controller() {
    auto* c = rt.findObjectOfType<UIManger>(true);
    if (!c) throw std::runtime_error("no controller");
    return *c;
  }
  GameState state() { return store().gameState; }

  // Writes the progress file the game reads when the game scene loads.
  void saveProgress(int highestUnlockedLevel) {
    persistence::SaveUtility::SerializeEncriptWriteToFile(game.data.path() / persistence::kProgressFileName,
                                                          persistence::unlockStates{highestUnlockedLevel});
  }

  void step(float dt = kFrame) { rt.step(dt); }
  void steps(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) step(dt);
  }
  void openMainMenu() {
    rt.loadScene("MainMenu");
    step();
  }
  // The game scene as the play button loads it, with the demonstration level chosen, placed and
  // locked as the player leaves it before confirming the position (the tests read its parts by
  // name); the level menu is closed, as choosing a level closes it.
  void openGameScene() {
    openMainMenu();
    controller().changeGameState(GameState::ScanPlane);
    step();  // loads the game scene
    step();  // its first frame
    addStandIns();
    placeDemoLevel();
  }
  // The walk-through's stand-ins for the start countdown, the flick and the stopped car.
  void addStandIns() {
    rt.loadScene(kWalkThroughStandInsScene, engine::LoadMode::Additive);
    step();
  }
  void placeDemoLevel() {
    auto* anchor = rt.findObjectOfType<MakeAppearOnPlane>();
    if (!anchor) return;  // a game scene without a level anchor
    anchor->levels.assign(1, {"DemoLevel", &rt.templateNamed("DemoLevel")});
    anchor->spawnLevelAt(engine::Vec3::zero(), engine::Quat::identity());
    on<levelPlacingUI>("PlacementControls").lockLevelPositioning();
    named("LevelMenu").setActive(false);
  }
  // The first detected plane, as the AR plane manager reports it to the level anchor.
  void firstPlane() {
    engine::SceneObject& plane = rt.createObject("Plane");
    ar::ArPlanesChangedEventArgs report;
    report.added.push_back(&plane.addComponent<ar::ArPlane>());
    on<MakeAppearOnPlane>("AR Session Origin").planeEvents(report);
    plane.destroy();
  }
  // Scene object by name, inactive ones included.
  engine::SceneObject& named(std::string_view name) {
    for (const auto& o : rt.objects())
      if (o->isAlive() && o->name() == name) return *o;
    throw std::runtime_error("no object " + std::string(name));
  }
  template <class T>
  T& on(std::string_view name) {
    T* c = named(name).getComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + std::string(name));
    return *c;
  }
  bool shown(std::string_view name) { return named(name).activeSelf(); }
  // A press and a release where the control shows, which has to be the control on top there.
  void tap(std::string_view name) { tap(on<ui::Button>(name)); }
  void tap(ui::Button& button) {
    const engine::Vec2 at = ui::tapPoint(button);
    const ui::Graphic* top = rt.system<ui::EventSystem>().elementAt(at);
    EXPECT_TRUE(top && &top->object() == &button.object())
        << button.object().name() << " is under " << (top ? top->object().name() : "nothing at all");
    rt.input().pressPointer(at);
    step();
    rt.input().releasePointer();
    step();
  }
  // Through the confirm button and the two stand-in controls, as a player would reach the round.
  void playToRound() {
    firstPlane();
    tap("BTN_ConfirmPosition_InGameUI");
    tap("BTN_CarOnStartZone");
    tap("BTN_Flick");
  }

  testsupport::GameRuntime game;
  engine::Runtime& rt = game.rt;
};

}  // namespace wreckroom::testing
