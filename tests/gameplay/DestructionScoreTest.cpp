// The destruction score: the broken share of the clusters, refreshed five times a second, and
// its round timer of 7 s that ends a quiet round.
#include <string>

#include "GameplayFixture.h"
#include "gameplay/DestructionScore.h"
#include "gameplay/InteractionType.h"
#include "gameplay/Level.h"
#include "platform/ui/Ui.h"
#include "tools/VirtualArCar.h"
#include "tracking/RealCar.h"

namespace wreckroom::testing {
namespace {

using Kind = InteractionType::InteractionTypes;

// Builds a small scene with a level, its score timer and a start zone, to which the tests add
// clusters with a chosen number of broken chunks. Time passes only through explicit steps, so the
// tests can place each refresh and each end of the timer exactly.
class Destruction : public Gameplay {
 protected:
  void SetUp() override {
    // The floor box is 10 thick and centred at -5, which puts its top at height 0, where the
    // blocks stand.
    build(R"([{"name": "Countdown", "components": [{"type": "Text"}]},
              {"name": "Floor", "components": [{"type": "BoxCollider", "size": [2000, 10, 2000], "center": [0, -5, 0]}]},
              {"name": "Level", "tag": "Level", "components": [
                {"type": "Level", "maxTrys": 2},
                {"type": "DestructionScore", "startZone": "StartZone", "destructionScore": "DestructionScore"}]},
              {"name": "StartPosition"}])");
    zone = &make("StartZone", {0, 0, -100}, &named("StartPosition"));
    timer = &on<DestructionScore>("Level");
  }
  // A structure of `chunks` blocks in a row on the floor, all held to the ground, under a parent
  // of the given kind, with `broken` of its chunks gone.
  engine::SceneObject& cluster(Kind kind, int chunks, int broken) {
    const std::string kindName = kind == Kind::Destroy ? "Destroy" : "Avoid";
    std::string blocks;
    // Cubes of 6 placed 6 apart touch face to face, and a centre at height 3 rests them on the
    // floor. The names restart at b0 in each cluster, so looking up "b0" is clear only while one
    // cluster exists.
    for (int i = 0; i < chunks; ++i)
      blocks += std::string(i ? "," : "") + R"({"name": "b)" + std::to_string(i) + R"(", "position": [)" +
                std::to_string(i * 6) + R"(, 3, 0], "components": [{"type": "BoxCollider", "size": [6, 6, 6]}]})";
    engine::SceneObject& parent =
        *build(R"([{"name": "Structure", "position": [)" + std::to_string(next) +
               R"(, 0, 300], "components": [{"type": "InteractionType", "interactionType": ")" + kindName +
               R"("}], "children": [{"name": "Pieces", "tag": "ConnectedCluster",
                                         "components": [{"type": "Connectivity"}], "children": [)" +
               blocks + "]}]}]")[0];
    // The next structure goes 100 further along x. The longest row used here, ten blocks, spans
    // 60, so structures never touch each other.
    next += 100;
    step();  // the structure is built once it is active
    // The chunks go after the structure is built, so they count as broken parts of the full
    // number: 3 gone of 5 is 60. The rising index relies on destroy() leaving the child list
    // unchanged during the loop.
    for (int i = 0; i < broken; ++i) parent.children()[0]->children()[static_cast<std::size_t>(i)]->destroy();
    return parent;
  }
  std::string countdown() { return on<ui::Text>("Countdown").text; }

  engine::SceneObject* zone = nullptr;
  DestructionScore* timer = nullptr;
  int next = 0;
};

TEST_F(Destruction, TheScoreIsTheBrokenShareOfDestroyClustersLessThatOfAvoidClusters) {
  struct Part {
    Kind kind;
    int chunks, broken;
  };
  struct Case {
    std::vector<Part> parts;
    float score;
  };
  // The shares are added and not averaged, so two fully broken clusters give 200, and Avoid
  // clusters alone can take the score below zero: 1 of 4 gives -25. The last case has no cluster
  // and must bring the score back to 0.
  const std::vector<Case> cases = {
      {{{Kind::Destroy, 5, 3}, {Kind::Destroy, 5, 0}, {Kind::Avoid, 10, 1}}, 50},  // 60 + 0 - 10
      {{{Kind::Destroy, 4, 4}, {Kind::Destroy, 2, 2}}, 200},                       // two fully broken
      {{{Kind::Avoid, 4, 1}}, -25},
      {{}, 0},
  };
  setState(GameState::round);
  for (const Case& c : cases) {
    std::vector<engine::SceneObject*> made;
    for (const Part& p : c.parts) made.push_back(&cluster(p.kind, p.chunks, p.broken));
    // Longer than the 0.2 s between refreshes, so at least one falls within it.
    run(0.3f);
    EXPECT_FLOAT_EQ(score().RuntimeValue, c.score) << c.parts.size() << " clusters";
    for (engine::SceneObject* o : made) o->destroy();
    step();
  }
}

TEST_F(Destruction, TheScoreIsRefreshedFiveTimesASecondReplacingWhatHitsAddedMeanwhile) {
  cluster(Kind::Destroy, 5, 0);
  setState(GameState::round);
  step(0.05f);
  step(0.05f);
  step(0.05f);
  score().RuntimeValue = 10;  // a zombie's points
  step(0.05f);                // 0.2 s: the first refresh
  EXPECT_EQ(score().RuntimeValue, 0);
  // Broken just after the refresh at 0.2 s, so the loss of one chunk in five, worth 20, must stay
  // unseen until 0.4 s.
  named("b0").destroy();
  for (int i = 0; i < 3; ++i) {
    step(0.05f);
    EXPECT_EQ(score().RuntimeValue, 0) << "no refresh before 0.4 s";
  }
  step(0.05f);
  EXPECT_FLOAT_EQ(score().RuntimeValue, 20);
}

TEST_F(Destruction, TheRoundTimerCountsDownInRoundsOnlyAndRestartsWhenTheScoreChanges) {
  cluster(Kind::Destroy, 5, 0);
  setState(GameState::round);
  step(0.25f);
  EXPECT_EQ(countdown(), "7");
  step(0.25f);  // 6.5 left: halves round away from zero
  EXPECT_EQ(countdown(), "7");
  step(0.25f);
  EXPECT_EQ(countdown(), "6");

  setState(GameState::wait);  // stands still outside a round
  steps(20, 0.25f);
  // The 20 steps make 5 s, which would have left 1.25 s had the timer run outside the round.
  EXPECT_FLOAT_EQ(timer->timeLeft, 6.25f);
  EXPECT_EQ(countdown(), "6");
  setState(GameState::round);

  steps(24, 0.25f);  // 6.75 s of the round: 0.25 s left
  EXPECT_EQ(countdown(), "0");
  EXPECT_EQ(state(), GameState::round);
  named("b0").destroy();  // the score changes just before the end
  // This step would use up the last 0.25 s. The changed score sets the timer back to 7 first, and
  // the step is then taken off, leaving 6.75.
  step(0.25f);
  EXPECT_EQ(countdown(), "7");
  EXPECT_FLOAT_EQ(timer->timeLeft, 6.75f);
  EXPECT_EQ(state(), GameState::round);
  steps(27, 0.25f);  // a quiet 6.75 s more: the timer runs out with tries left
  EXPECT_EQ(state(), GameState::round);
  // Quarter seconds are exact in float, so the timer stood at exactly 0 after the 27 steps and the
  // round was still on; it takes one more step to end it.
  step(0.25f);
  EXPECT_EQ(state(), GameState::PositionAndRotateLevel);
  EXPECT_EQ(countdown(), " ");
  EXPECT_EQ(timer->timeLeft, 7);
}

TEST_F(Destruction, WhenTheTimerRunsOutTheClustersAndTheTriesDecide) {
  struct Case {
    const char* what;
    int tries;
    bool clusters, allDestroyBroken, realMode, carInField;
    GameState outcome;
    bool newZone;
  };
  // With no cluster at all the round is not won, so an empty level does not count as fully broken.
  // With -1 tries the round goes on and only the timer restarts.
  const Case cases[] = {
      {"every Destroy cluster down", 2, true, true, false, true, GameState::GameWin, false},
      {"no try left", 0, true, false, false, true, GameState::GameWin, false},
      {"tries left, car in the field", 2, true, false, false, true, GameState::PositionAndRotateLevel, true},
      {"tries left, real car in the field", 2, true, false, true, true, GameState::PositionAndRotateLevel, true},
      {"tries left, car out of the field", 2, true, false, false, false, GameState::PositionAndRotateLevel, false},
      {"no cluster, tries left", 1, false, false, false, true, GameState::PositionAndRotateLevel, true},
      {"negative tries", -1, true, false, false, true, GameState::round, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store().isReal = c.realMode;
    on<Level>("Level").currentTrys = c.tries;
    std::vector<engine::SceneObject*> made;
    if (c.clusters) {
      made.push_back(&cluster(Kind::Destroy, 2, c.allDestroyBroken ? 2 : 0));
      made.push_back(&cluster(Kind::Avoid, 2, 0));  // standing Avoid clusters do not hold up a win
    }
    engine::SceneObject& car = make("Car", {40, 0, 40});
    if (c.realMode)
      car.getComponent<RealCar>()->isInField = c.carInField;
    else
      car.getComponent<VirtualArCar>()->isInField = c.carInField;
    setState(GameState::round);
    // Lets the score settle on the new clusters first. A change seen in the deciding step would
    // restart the timer instead of letting it run out.
    step(0.25f);
    // Less than the next step of 0.25 s, so the timer runs out in that step.
    timer->timeLeft = 0.1f;
    step(0.25f);
    EXPECT_EQ(state(), c.outcome);
    EXPECT_EQ(timer->timeLeft, 7);
    const auto zones = rt.findAllWithTag("Startposition");
    // Exactly one start zone may be found afterwards: the old one, or a new one that stands where
    // the car is.
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0] != zone, c.newZone);
    if (c.newZone) {
      EXPECT_EQ(zones[0]->transform().position(), car.transform().position());
    }

    car.destroy();
    for (engine::SceneObject* o : made) o->destroy();
    // Turns the first zone back on and any added one off, so that the next case again starts with
    // a single zone.
    for (engine::SceneObject* z : named("StartPosition").children()) z->setActive(z == zone);
    setState(GameState::wait);
    step();
  }
}

TEST_F(Destruction, TheSliderShowsTheScoreInEveryStateFiveTimesASecond) {
  build(R"([{"name": "Meter", "components": [{"type": "Slider", "maxValue": 500},
              {"type": "DestructionSlider", "destructionScore": "DestructionScore", "scoreText": "Readout"}]},
            {"name": "Readout", "components": [{"type": "Text"}]}])");
  step(0.2f);  // 0.2 s: the first refresh
  score().RuntimeValue = 87.5f;
  // Only half of the 0.2 s has passed since the last refresh, so the slider still shows the old
  // value; the next 0.1 s completes it.
  step(0.1f);
  EXPECT_EQ(on<ui::Slider>("Meter").value(), 0);
  step(0.1f);
  EXPECT_EQ(on<ui::Slider>("Meter").value(), 87.5f);
  EXPECT_EQ(on<ui::Text>("Readout").text, "87.5");
}

TEST_F(Destruction, AClusterWithoutAnInteractionKindIsLeftOutWithOneWarning) {
  cluster(Kind::Destroy, 2, 1);
  build(
      R"([{"name": "Loose", "children": [{"name": "Heap", "tag": "ConnectedCluster", "components": [{"type": "Connectivity"}],
              "children": [{"name": "h0", "position": [0, 3, 500], "components": [{"type": "BoxCollider", "size": [6, 6, 6]}]}]}]}])");
  setState(GameState::round);
  // One second covers several refreshes, so a warning repeated at each of them would be counted
  // more than once below.
  run(1);
  // One of two chunks is gone from the Destroy cluster, giving 50; the heap adds and takes
  // nothing.
  EXPECT_FLOAT_EQ(score().RuntimeValue, 50);
  std::size_t aboutHeap = 0;
  for (const std::string& w : warnings()) aboutHeap += w.find("'Heap'") != std::string::npos;
  EXPECT_EQ(aboutHeap, 1u);
}

}  // namespace
}  // namespace wreckroom::testing
