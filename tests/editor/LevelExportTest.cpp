// A diorama built in the editor saved as a level file, read back as the catalogue reads it, and
// the saves that must not happen: an incomplete level, a folder that cannot be written.
#include <fstream>
#include <map>

#include "EditorFixture.h"
#include "editor/LevelExport.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/Target.h"
#include "platform/destruction/Connectivity.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "ui/LevelSelectionButton.h"
#include "ui/LevelSelectionButtons.h"

namespace wreckroom::testing {
namespace {

struct Pose {
  engine::Vec3 position;
  float heading;
};

engine::SceneObject* childNamed(engine::SceneObject& parent, const std::string& name) {
  for (engine::SceneObject* c : parent.children()) {
    if (c->name() == name) return c;
    if (engine::SceneObject* below = childNamed(*c, name)) return below;
  }
  return nullptr;
}

class LevelExport : public EditorInRoom {
 protected:
  // A start zone, a zombie, a play field, a wall turned a quarter and a corner wall.
  void buildDiorama() {
    placeArea();
    palette().switchCategory(4);
    put("startzone", {-30, 0, 0});
    put("playfield", {0, 0, 0});
    chooseAndTouch(rt.templateNamed("TestZombie"), {25, 0, 8});
    palette().switchCategory(1);
    put("wall", {12, 0, -10});
    placing().RotatePlaced(90);
    put("wall_L", {18, 0, 12});
    step();
  }
  void chooseAndTouch(const engine::Template& block, engine::Vec3 at) {
    placing().BuildObject(block);
    touch(at);
  }
  std::map<std::string, Pose> posesUnder(engine::SceneObject& parent) {
    std::map<std::string, Pose> out;
    for (engine::SceneObject* o : parent.children()) {
      if (!o->isAlive()) continue;
      if (o->name() == "StartPosition") {
        auto zones = posesUnder(*o);
        out.insert(zones.begin(), zones.end());
        continue;
      }
      out[o->name()] = {o->transform().localPosition(), o->transform().localEulerAngles().y};
    }
    return out;
  }
  std::filesystem::path savedFile() { return levelSave().levelFile(); }
  std::string status() { return on<ui::Text>("SaveStatus").text; }
};

TEST_F(LevelExport, ASavedLevelIsBuiltBackWithTheSameBlocksAndPosesAndWhatPlacingTookOff) {
  buildDiorama();
  const auto built = posesUnder(blocks());
  ASSERT_EQ(built.size(), 5u);
  tap("BTN_Publish");
  tap("BTN_SaveLevel");
  EXPECT_EQ(status(), "Saved the level to " + savedFile().string());
  ASSERT_TRUE(std::filesystem::exists(savedFile()));

  // Read as the game reads a level file given at start-up, then built as the catalogue builds it.
  const engine::Template& level = addLevelFile(rt, savedFile());
  EXPECT_EQ(level.name(), "EditorLevel");
  engine::SceneObject& root = rt.instantiate(level, {500, 0, 500}, engine::Quat::identity());
  EXPECT_EQ(root.tag(), "Level");
  const auto loaded = posesUnder(root);
  ASSERT_EQ(loaded.size(), built.size());
  for (const auto& [name, pose] : built) {
    ASSERT_TRUE(loaded.count(name)) << name;
    expectNear(loaded.at(name).position, pose.position, 1e-4f, name.c_str());
    EXPECT_NEAR(loaded.at(name).heading, pose.heading, 1e-3) << name;
  }
  EXPECT_NEAR(loaded.at("Wall_4").heading, 90, 1e-3);

  // The round's parts: the start zone in its container, the zombie in the win condition's list,
  // the walls with their bodies and their own look again.
  engine::SceneObject* zone = childNamed(root, "StartZone_1");
  ASSERT_TRUE(zone);
  EXPECT_EQ(zone->parent()->name(), "StartPosition");
  auto& mode = *root.getComponent<GameModeDestroy>();
  ASSERT_EQ(mode.TargetList.size(), 1u);
  EXPECT_EQ(mode.TargetList[0]->object().name(), "TestZombie_3");
  engine::SceneObject& wall = *childNamed(root, "Wall_4");
  EXPECT_NE(wall.getComponent<physics::Rigidbody>(), nullptr);
  EXPECT_NE(wall.getComponentInChildren<render::MeshRenderer>()->material, placing().MatSelection);
  EXPECT_EQ(blocks().children().size(), 5u) << "saving leaves the editor's blocks where they are";
}

TEST_F(LevelExport, ALevelWithoutAZombieOrAStartZoneIsRefusedAndNothingIsWritten) {
  placeArea();
  tap("wall");
  touch({0, 0, 0});
  levelSave().save();
  EXPECT_EQ(status(), "The level needs a zombie and a start zone before it can be saved");
  chooseAndTouch(rt.templateNamed("TestZombie"), {10, 0, 0});
  levelSave().save();
  EXPECT_EQ(status(), "The level needs a start zone before it can be saved");
  EXPECT_FALSE(std::filesystem::exists(savedFile()));
  EXPECT_EQ(blocks().children().size(), 2u);
}

TEST_F(LevelExport, ASaveIntoAFolderThatCannotBeWrittenSaysSoAndKeepsTheBlocks) {
  buildDiorama();
  const auto built = posesUnder(blocks());
  const std::filesystem::path notAFolder = game.data.path() / "occupied";
  std::ofstream(notAFolder) << "a file where the folder would be";
  levelSave().saveFolder = (notAFolder / "levels").string();
  levelSave().save();
  EXPECT_NE(status().find("The level could not be saved: "), std::string::npos) << status();
  EXPECT_NE(status().find("occupied"), std::string::npos) << "names the folder: " << status();
  EXPECT_EQ(rt.log().count(status()), 1u) << "and logs it";
  const auto after = posesUnder(blocks());
  ASSERT_EQ(after.size(), built.size());
  EXPECT_TRUE(placing().placedObject);

  levelSave().saveFolder.clear();  // a folder that can be written: the same blocks are saved
  levelSave().save();
  EXPECT_TRUE(std::filesystem::exists(savedFile()));
}

TEST_F(LevelExport, ALevelFileJoinsTheCatalogueAfterItsOwnLevels) {
  buildDiorama();
  levelSave().save();
  const std::filesystem::path file = savedFile();
  addLevelFile(rt, file);
  openMainMenu();
  controller().changeGameState(GameState::ScanPlane);
  step();  // loads the game scene
  step();  // its first frame: the level menu's buttons
  MakeAppearOnPlane& catalogue = on<MakeAppearOnPlane>("AR Session Origin");
  ASSERT_FALSE(catalogue.levels.empty());
  EXPECT_EQ(catalogue.levels.back().name, "EditorLevel");
  const int added = static_cast<int>(catalogue.levels.size()) - 1;
  EXPECT_EQ(catalogue.levelProblem(added), std::nullopt);
  EXPECT_TRUE(catalogue.isAddedLevel(added));
  EXPECT_FALSE(catalogue.isAddedLevel(added - 1));
  // Its button in the level menu is open with the progress of a first start (level 1), and
  // choosing it puts the editor's level in the room.
  auto& menu = on<LevelSelectionButtons>("LevelMenu");
  ASSERT_EQ(menu.listOfLevelSelectionButtons.size(), catalogue.levels.size());
  const auto locked = [&](int index) {
    return menu.listOfLevelSelectionButtons[static_cast<std::size_t>(index)]
        ->object()
        .getComponent<LevelSelectionButton>()
        ->lockIcon->activeSelf();
  };
  EXPECT_TRUE(locked(1));
  EXPECT_FALSE(locked(added));
  firstPlane();
  tap(*menu.listOfLevelSelectionButtons[static_cast<std::size_t>(added)]);
  EXPECT_EQ(catalogue.levelIndex, added);

  EXPECT_THROW(addLevelFile(rt, file), engine::EngineError) << "a second level of the same name";
  const std::filesystem::path notALevel = game.data.path() / "plain.json";
  std::ofstream(notALevel) << R"({"name": "Plain"})";
  EXPECT_THROW(addLevelFile(rt, notALevel), engine::EngineError);
}

}  // namespace
}  // namespace wreckroom::testing
