// Choosing, replacing, restarting and advancing levels on the shipped game scene, and the bad
// catalogue and plane data the level anchor reports.
#include "RoomGameFixture.h"
#include "placement/PlaceAndRotateObjectOnPlane.h"
#include "platform/media/Audio.h"
#include "platform/services/Analytics.h"
#include "ui/TutorialPopupUI.h"

namespace wreckroom::testing {
namespace {

// Runs on GameFlow without a simulated room, so no raycast or depth places the level here. Tests
// choose a level with changeLevel and then call placeAt for the first placement. Once a level
// stands, a further choice replaces it on the spot without another placeAt.
class Catalogue : public GameFlow {
 protected:
  // Goes straight to ScanPlane instead of tapping through the menu, so no level has been chosen
  // when a test begins.
  void SetUp() override {
    openMainMenu();
    controller().changeGameState(GameState::ScanPlane);
    steps(2);
  }
  MakeAppearOnPlane& anchor() { return on<MakeAppearOnPlane>("AR Session Origin"); }
  // What the positioning step does at the aim point; the room is not needed for it.
  void placeAt(engine::Vec3 at, float headingDegrees) {
    anchor().spawnLevelAt(at, engine::Quat::euler(0, headingDegrees, 0));
  }
  // Needs a placed level: spawnedObject is empty until the first placeAt.
  std::string levelTemplate() { return anchor().spawnedObject->instanceOf()->name(); }
  std::vector<services::RecordedEvent> levelStarts() {
    std::vector<services::RecordedEvent> out;
    for (const auto& e : rt.system<services::AnalyticsClient>().events())
      if (e.name == "levelStarted") out.push_back(e);
    return out;
  }
  const media::PlayedSound& lastMusic() {
    const auto& sounds = rt.system<media::Audio>().recorder()->sounds();
    // Searches from the newest sound back, so the result is the latest track even after several
    // level changes. Other sources are skipped.
    for (auto it = sounds.rbegin(); it != sounds.rend(); ++it)
      if (it->source == "LevelMusic") return *it;
    throw std::runtime_error("no music played");
  }
  bool tutorialShown() { return named("TutorialPopupScreen").activeSelf(); }
  void dismissTutorial() {
    // The frames after Hide let the popup go away. Tests that next expect tutorialShown() to be
    // false depend on this.
    on<TutorialPopupUI>("TutorialPopup").Hide();
    steps(15);
  }
};

TEST_F(Catalogue, TheFirstChoiceStartsTheLevelAndTheNextPositioningFrameMakesIt) {
  // Pushes and score start above zero so that the zeros expected below can only come from the
  // level choice.
  controller().numberOfPushes = 4;
  score().RuntimeValue = 12;
  // The anchor begins locked, which makes the unlocked state below an effect of changeLevel.
  ASSERT_TRUE(anchor().isPositionLocked);

  anchor().changeLevel(1);
  EXPECT_EQ(anchor().levelIndex, 1);
  EXPECT_EQ(anchor().CurrentLevelNumber(), 2);
  EXPECT_EQ(controller().numberOfPushes, 0);
  EXPECT_EQ(score().RuntimeValue, 0);
  EXPECT_EQ(on<ui::Text>("ScoreText").text, "0");
  EXPECT_EQ(state(), GameState::PositionAndRotateLevel);
  EXPECT_FALSE(anchor().isPositionLocked);
  EXPECT_EQ(lastMusic().clip, "LevelMusic0");
  EXPECT_TRUE(lastMusic().loop);
  // The event carries the level number counted from 1, so index 1 is reported as 2. Comparing the
  // whole list also proves that it was sent once.
  EXPECT_EQ(levelStarts(), (std::vector<services::RecordedEvent>{{"levelStarted", {{"levelIndex", 2}}}}));
  EXPECT_FALSE(anchor().spawnedObject) << "made by the positioning step, not here";
  EXPECT_FALSE(tutorialShown()) << "only level 1 has one";

  placeAt({30, 0, 40}, 90);
  ASSERT_TRUE(anchor().spawnedObject);
  EXPECT_EQ(levelTemplate(), "Level02");
  EXPECT_EQ(anchor().spawnedObject->parent(), &named("Content"));
  EXPECT_EQ(anchor().spawnedLevelPlaceHodler->parent(), &named("Content"));
  // While the anchor is unlocked the placeholder stands in for the level, which exists but is
  // inactive.
  EXPECT_FALSE(anchor().spawnedObject->activeSelf());
  EXPECT_TRUE(anchor().spawnedLevelPlaceHodler->activeSelf());
}

TEST_F(Catalogue, ReplacingKeepsTheSpotAndTurnShowsTheNewLevelAndStartsItsRoundAfresh) {
  anchor().changeLevel(0);
  dismissTutorial();
  placeAt({30, 0, 40}, 90);
  // The extra turn makes the stored rotation differ from the heading given to placeAt, so a
  // replacement that went back to the first heading would be noticed.
  on<RotationController>("AR Session Origin").rotateByXDegree(30);
  on<levelPlacingUI>("PlacementControls").lockLevelPositioning();
  // Position and turn are read after the lock, as the reference for both replacements below.
  const engine::Vec3 at = anchor().spawnedObject->transform().position();
  const engine::Quat turn = anchor().spawnedObject->transform().rotation();
  const engine::Vec3 origin = named("AR Session Origin").transform().position();
  const engine::Quat originTurn = named("AR Session Origin").transform().rotation();
  // A round played: pushes, points, the simulated car on the field.
  controller().changeGameState(GameState::round);
  score().RuntimeValue = 55;
  auto& placer = on<PlaceAndRotateObjectOnPlane>("AR Session Origin");
  placer.spawnARCarAtPosition({1, 0, 1});
  // These references test false once their object is destroyed, which is how the loop sees that
  // the old level, placeholder and car are gone.
  engine::Ref<engine::SceneObject> car = placer.spawnedObject, oldLevel = anchor().spawnedObject;
  engine::Ref<engine::SceneObject> oldPlaceholder = anchor().spawnedLevelPlaceHodler;

  struct Step {
    const char* what;
    void (MakeAppearOnPlane::*choose)();
    int index;
    const char* level;
  };
  // The rows build on each other: nextLevel moves from index 0 to 1, and retryLevel then keeps
  // index 1 but must still make a new object.
  for (const Step& s : {Step{"the next level", &MakeAppearOnPlane::nextLevel, 1, "Level02"},
                        Step{"a restart", &MakeAppearOnPlane::retryLevel, 1, "Level02"}}) {
    SCOPED_TRACE(s.what);
    controller().numberOfPushes = 3;
    (anchor().*s.choose)();
    EXPECT_FALSE(oldLevel);
    EXPECT_FALSE(oldPlaceholder);
    ASSERT_TRUE(anchor().spawnedObject);
    EXPECT_EQ(levelTemplate(), s.level);
    EXPECT_EQ(anchor().levelIndex, s.index);
    // The reverse of a first placement: a replacement made while locked shows the level at once
    // and hides its placeholder.
    EXPECT_TRUE(anchor().spawnedObject->activeSelf());
    EXPECT_FALSE(anchor().spawnedLevelPlaceHodler->activeSelf());
    expectNear(anchor().spawnedObject->transform().position(), at, 1e-4f, "the same spot");
    EXPECT_LT(engine::angleBetween(anchor().spawnedObject->transform().rotation(), turn), 0.01f);
    expectNear(named("AR Session Origin").transform().position(), origin, 1e-3f, "the room stays");
    EXPECT_LT(engine::angleBetween(named("AR Session Origin").transform().rotation(), originTurn), 0.01f);
    EXPECT_TRUE(anchor().isPositionLocked) << "a locked level stays locked";
    EXPECT_EQ(state(), GameState::PositionAndRotateLevel);
    EXPECT_EQ(controller().numberOfPushes, 0);
    EXPECT_EQ(score().RuntimeValue, 0);
    EXPECT_EQ(on<ui::Text>("ScoreText").text, "0");
    EXPECT_FALSE(car);
    EXPECT_FALSE(placer.spawnedObject);
    // Points the references at the objects just made, so that the second pass checks the restart
    // against them and not against objects already destroyed.
    oldLevel = anchor().spawnedObject;
    oldPlaceholder = anchor().spawnedLevelPlaceHodler;
    score().RuntimeValue = 55;
  }
  // Three starts: the changeLevel(0) at the top, the next level and the restart.
  EXPECT_EQ(levelStarts().size(), 3u);
  EXPECT_EQ(levelStarts().back(), (services::RecordedEvent{"levelStarted", {{"levelIndex", 2}}}));
}

TEST_F(Catalogue, IndexesOutsideTheCatalogueChangeNothingNotEvenAfterTheLastLevel) {
  const int last = static_cast<int>(anchor().levels.size()) - 1;
  anchor().changeLevel(last);
  placeAt({0, 0, 0}, 0);
  // Kept for comparing identity only. An equal pointer later means that the level was not
  // replaced.
  const engine::SceneObject* level = anchor().spawnedObject.getOrNull();
  controller().numberOfPushes = 2;
  // From the last level this asks for the index one past the end, the same one that is asked for
  // directly two lines below.
  anchor().nextLevel();
  anchor().changeLevel(-1);
  anchor().changeLevel(last + 1);
  EXPECT_EQ(anchor().spawnedObject.getOrNull(), level);
  EXPECT_EQ(anchor().CurrentLevelNumber(), last + 1);
  EXPECT_EQ(controller().numberOfPushes, 2);
  // The one start belongs to the valid choice above; refused indexes send no event.
  EXPECT_EQ(levelStarts().size(), 1u);
}

TEST_F(Catalogue, TheMusicSlotFollowsTheLevelIndex) {
  // Fills the catalogue up to 17 entries with copies of the first, so every number in the rows is
  // a valid choice whatever the number of shipped levels.
  anchor().levels.resize(17, anchor().levels.front());
  struct Row {
    int number, slot;
  };
  // The rows sit at the edges of the bands: 1 to 4 play slot 0, 5 to 10 slot 2, 11 to 15 slot 1,
  // and from 16 slot 3. The slots do not rise with the level number.
  for (const Row& r : {Row{1, 0}, Row{4, 0}, Row{5, 2}, Row{10, 2}, Row{11, 1}, Row{15, 1}, Row{16, 3}, Row{17, 3}}) {
    anchor().changeLevel(r.number - 1);
    EXPECT_EQ(lastMusic().clip, "LevelMusic" + std::to_string(r.slot)) << "level " << r.number;
    EXPECT_EQ(on<media::AudioSource>("LevelMusic").clip,
              anchor().audioClipLevelMusic.at(static_cast<std::size_t>(r.slot)));
    if (r.number == 1) placeAt({0, 0, 0}, 0);  // later choices replace the level
  }
}

TEST_F(Catalogue, Level1ShowsItsTutorialEachTimeItIsChosenOtherLevelsNone) {
  anchor().changeLevel(0);
  ASSERT_TRUE(tutorialShown());
  EXPECT_TRUE(named("VerticalLayout").activeSelf());
  EXPECT_EQ(on<ui::Text>("VerticalTitle").text, "Put the level on the floor");
  // Without this the popup from level 1 would still be up when level 2 is checked.
  dismissTutorial();
  placeAt({0, 0, 0}, 0);
  anchor().changeLevel(1);
  EXPECT_FALSE(tutorialShown());
  anchor().changeLevel(0);
  EXPECT_TRUE(tutorialShown());
  dismissTutorial();
  // A restart of level 1 counts as choosing it again, so the popup returns.
  anchor().retryLevel();
  EXPECT_TRUE(tutorialShown());
}

TEST_F(Catalogue, ABadEntryIsReportedAtCreationAndRefusedWhenChosenTheLevelStays) {
  // A copy, since the anchor's own list is extended further down.
  const std::vector<LevelTemplate> shipped = anchor().levels;
  rt.log().clear();
  // One good entry is followed by three that fail in different ways: no name, a name without a
  // template file, and a template whose root has the wrong tag. The plane template adds the fourth
  // warning.
  rt.sceneData().buildFromText(R"([{"name": "Anchor", "components": [
      {"type": "ArPlaneManager", "planePrefab": "StartZone"},
      {"type": "MakeAppearOnPlane", "levels": ["Level01", null, "NoSuchLevel", "StartZone"]}]}])",
                               nullptr, "test scene");
  const std::vector<std::string> reported = rt.log().lines(engine::LogKind::Warning);
  const std::string where = "MakeAppearOnPlane on 'Anchor': ";
  // Stops the test on a wrong count, because the lines below index into the list.
  ASSERT_EQ(reported.size(), 4u) << ::testing::PrintToString(reported);
  EXPECT_EQ(reported[0], where + "level 2 of the catalogue is missing (no template named)");
  // rfind with position 0 matches only at the start of the text, so the reason inside the brackets
  // is left open here.
  EXPECT_EQ(reported[1].rfind(where + "level 3 of the catalogue names the template 'NoSuchLevel', which cannot be "
                                      "read (",
                              0),
            0u)
      << reported[1];
  EXPECT_NE(reported[1].find("NoSuchLevel.json"), std::string::npos) << "the reason names the file";
  EXPECT_EQ(reported[2], where +
                             "level 4 of the catalogue, 'StartZone', is not a level template (its root is tagged "
                             "\"Startposition\", not \"Level\")");
  EXPECT_EQ(reported[3], where +
                             "the plane template 'StartZone' has no box collider on layer 21 (layer 0), so the car's "
                             "ground ray will not find the detected floor");

  // The shipped scene's anchor, with the same bad entries after its own.
  auto& bad = named("Anchor").getComponent<MakeAppearOnPlane>()->levels;
  anchor().levels = shipped;
  // Skips the good first entry and appends the three bad ones, which then sit directly after the
  // shipped levels.
  anchor().levels.insert(anchor().levels.end(), bad.begin() + 1, bad.end());
  anchor().changeLevel(0);
  dismissTutorial();
  placeAt({0, 0, 0}, 0);
  const engine::SceneObject* level = anchor().spawnedObject.getOrNull();
  // Drops earlier warnings, so the count after the loop covers the three refusals alone.
  rt.log().clear();
  const int firstBad = static_cast<int>(shipped.size());
  for (int index : {firstBad, firstBad + 1, firstBad + 2}) {
    anchor().changeLevel(index);
    EXPECT_EQ(anchor().spawnedObject.getOrNull(), level);
    EXPECT_EQ(anchor().CurrentLevelNumber(), 1);
  }
  EXPECT_EQ(rt.log().count(engine::LogKind::Warning), 3u);
  // Messages use numbers from 1: 'NoSuchLevel' is at index firstBad + 1 and is therefore called
  // level firstBad + 2.
  EXPECT_TRUE(
      rt.log().contains("Level " + std::to_string(firstBad + 2) + " cannot be chosen: level " +
                        std::to_string(firstBad + 2) +
                        " of the catalogue names the template 'NoSuchLevel', which cannot be read; the current level "
                        "stays"));
  EXPECT_EQ(levelStarts().size(), 1u);
}

TEST_F(Catalogue, TheShippedSceneHasNoBadCatalogueOrPlaneData) {
  // Looks only at warnings that name MakeAppearOnPlane; others do not fail this test.
  for (const std::string& line : rt.log().lines(engine::LogKind::Warning))
    EXPECT_EQ(line.find("MakeAppearOnPlane"), std::string::npos) << line;
  for (int i = 0; i < static_cast<int>(anchor().levels.size()); ++i) EXPECT_FALSE(anchor().levelProblem(i)) << i;
}

}  // namespace
}  // namespace wreckroom::testing
