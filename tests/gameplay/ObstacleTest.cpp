// Obstacles, fractures, props and figures: what breaks, explodes or collapses when it is hit, and
// what that costs.
#include <string>

#include "GameplayFixture.h"
#include "gameplay/Explosive.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/Obstacle.h"
#include "gameplay/RagdollStarter.h"
#include "platform/media/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Ui.h"
#include "scenery/WayPoint.h"

namespace wreckroom::testing {
namespace {

// Sets up a floor, a score display and a win condition, then lets falling blocks or a scripted car
// run into breakable things and reads the result from the scene, the score and the obstacle
// counter. Houses and barriers react within a round and cost score, while fractures and figures
// react outside one as well. Props extends the same arena with an explosive barrel and a crate
// that shows the blast. Scores and counts build up within a test, so the order of its steps
// matters.
class Obstacles : public Gameplay {
 protected:
  void SetUp() override {
    win = &buildArena();
  }
  // A small dynamic block falling from `from`: a piece of something else.
  engine::SceneObject& dropPiece(engine::Vec3 from, const char* name = "Piece") {
    engine::SceneObject& piece = rt.createObject(name);
    // The position is set before the collider and body are added, so physics first meets the piece
    // at `from`. The Rigidbody is what makes it a moving thing; a collider alone would count as
    // fixed geometry.
    piece.transform().setPosition(from);
    piece.addComponent<physics::BoxCollider>().size = {2, 2, 2};
    piece.addComponent<physics::Rigidbody>();
    return piece;
  }
  std::string scoreText() { return on<ui::Text>("ScoreText").text; }

  // Set in SetUp; the component belongs to the scene object "Level", not to the test.
  GameModeDestroy* win = nullptr;
};

TEST_F(Obstacles, AnythingMovingBreaksAHouseWhileOnlyTheCarTakesABarrierAway) {
  make("House", {0, 0, 0});
  make("Fence", {100, 0, 0});
  build(R"([{"name": "Rock", "position": [16, 5, 0], "components": [{"type": "BoxCollider", "size": [6, 6, 6]}]}])");
  // Starting at 20 makes the costs visible: the house takes 5, leaving 15, and the barrier takes
  // 3, leaving 12.
  score().RuntimeValue = 20;
  setState(GameState::round);
  // Half a second also outlasts the delay before the obstacles are counted; a hit checked earlier
  // would find the counters still at 0.
  run(0.5f);  // the floor and a rock stand in the house's trigger: fixed level geometry is no hit
  EXPECT_EQ(win->initialNumberOFObstacles, 2);
  EXPECT_EQ(win->currentNumberOfObstacles, 2);
  EXPECT_FALSE(named("HouseBroken").activeSelf());

  engine::SceneObject& piece = dropPiece({0, 40, 0});
  // Steps singly and stops at the step of the hit, while the piece is still where the debris
  // appeared. The bound of 50 steps, one second, ends the loop if nothing breaks.
  for (int i = 0; i < 50 && !named("HouseBroken").activeSelf(); ++i) step();
  ASSERT_TRUE(exists("Debris"));
  EXPECT_EQ(named("Debris").transform().position(), piece.transform().position());  // where it touched
  run(0.5f);
  EXPECT_TRUE(named("HouseBroken").activeSelf());  // the broken version comes apart
  EXPECT_FALSE(on<render::MeshRenderer>("House").enabled());
  // The indexes follow the order of the boxes on the house: the solid one first, the trigger
  // second.
  const auto boxes = named("House").getComponents<physics::BoxCollider>();
  EXPECT_FALSE(boxes[0]->enabled());  // the intact body's box
  EXPECT_TRUE(boxes[1]->enabled());   // the trigger volume stays
  EXPECT_FLOAT_EQ(score().RuntimeValue, 15);
  EXPECT_EQ(scoreText(), "15 ");
  EXPECT_EQ(win->currentNumberOfObstacles, 1);

  dropPiece({100, 40, 0});  // onto the barrier: no car, nothing
  run(0.5f);
  EXPECT_TRUE(exists("Fence"));
  EXPECT_FLOAT_EQ(score().RuntimeValue, 15);

  engine::SceneObject& car = make("Car", {100, 0, -40});
  driveTo(car, {100, 0, 0}, 200);
  step();
  EXPECT_FALSE(exists("Fence"));  // the barrier goes with everything under it
  EXPECT_FALSE(exists("Post"));
  EXPECT_FLOAT_EQ(score().RuntimeValue, 12);
  EXPECT_EQ(scoreText(), "12 ");
  EXPECT_EQ(win->currentNumberOfObstacles, 0);
  // None of the two obstacles is left unhit, which is the zero-star case.
  EXPECT_EQ(win->returnStarRating(), 0);
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(Obstacles, DestroyKindsAndHitsOutsideARoundChangeNothingAndALooseBarGoesAlone) {
  build(R"([{"name": "Yard", "children": [{"name": "Bar", "components": [
              {"type": "BoxCollider", "isTrigger": true, "size": [40, 8, 4], "center": [0, 6, 0]},
              {"type": "ObstacleNotHouse", "interactionType": "Avoid", "score": 3}]}]}])");
  engine::SceneObject& house = make("House", {0, 0, 100});
  struct Case {
    GameState state;
    InteractionType::InteractionTypes kind;
  };
  // Each case gets one condition wrong and the other right: a breakable kind outside a round, then
  // the Destroy kind within one. Either alone must be enough to prevent the hit.
  for (Case c : {Case{GameState::wait, InteractionType::InteractionTypes::Avoid},
                 Case{GameState::round, InteractionType::InteractionTypes::Destroy}}) {
    setState(c.state);
    on<ObstacleNotHouse>("Bar").type = c.kind;
    house.getComponent<Obstacle>()->type = c.kind;
    engine::SceneObject& car = make("Car", {0, 0, -30});
    driveTo(car, {0, 0, 100}, 300);  // through the bar and into the house
    run(0.2f);
    EXPECT_TRUE(exists("Bar")) << gameStateName(c.state);
    EXPECT_FALSE(named("HouseBroken").activeSelf()) << gameStateName(c.state);
    EXPECT_EQ(score().RuntimeValue, 0);
    // The next case makes its own car at the start, so this one must be out of the way.
    car.destroy();
    step();
  }
  setState(GameState::round);
  // The loop left the kind at Destroy. With both conditions now met, the bar goes, although it was
  // driven through twice before.
  on<ObstacleNotHouse>("Bar").type = InteractionType::InteractionTypes::Avoid;
  engine::SceneObject& car = make("Car", {0, 0, -30});
  driveTo(car, {0, 0, 0}, 300);
  step();
  EXPECT_FALSE(exists("Bar"));
  EXPECT_TRUE(exists("Yard"));  // not a barrier: the bar goes alone
}

TEST_F(Obstacles, AFractureBreaksAtAnyTouchInAnyStateWithoutScore) {
  make("Shed", {0, 0, 0});
  setState(GameState::PutCarInPosition);
  // Only the fixed floor is near the shed here, so the later break can be put down to the falling
  // piece.
  run(0.5f);
  EXPECT_FALSE(named("ShedBroken").activeSelf());
  dropPiece({0, 40, 0});
  run(0.5f);
  EXPECT_TRUE(named("ShedBroken").activeSelf());
  EXPECT_FALSE(on<render::MeshRenderer>("Shed").enabled());
  EXPECT_FALSE(named("Shed").getComponents<physics::BoxCollider>()[0]->enabled());
  EXPECT_EQ(score().RuntimeValue, 0);
}

TEST_F(Obstacles, AnObstacleMeetingASoundTriggerInARoundPlaysItsSound) {
  build(R"([{"name": "Bell", "components": [
              {"type": "BoxCollider", "isTrigger": true, "size": [20, 20, 20], "center": [0, 20, 0]},
              {"type": "AudioSource", "clip": "Tick"}, {"type": "PlaySoundWhenHit", "audioSource": "Bell"}]}])");
  struct Case {
    GameState state;
    const char* tag;
    std::size_t sounds;
  };
  // sounds() keeps growing over the whole test, so the case that plays one has to come last.
  for (Case c : {Case{GameState::wait, "Obstacle", 0}, Case{GameState::round, "Untagged", 0},
                 Case{GameState::round, "Obstacle", 1}}) {
    setState(c.state);
    engine::SceneObject& piece = dropPiece({0, 60, 0});
    piece.setTag(c.tag);
    run(0.5f);
    EXPECT_EQ(sounds().size(), c.sounds) << gameStateName(c.state) << " " << c.tag;
    piece.destroy();
    step();
  }
}

// Adds a barrel whose trigger spans heights 2 to 12, clear of the floor's top at 0, and 5 units to
// each side, clear of the crate that starts at 17. Nothing touches it until a test drops
// something. The crate lies well inside the bomb's radius of 60.
class Props : public Obstacles {
 protected:
  void SetUp() override {
    // The base arena comes first: its floor is what the crate rests on.
    Obstacles::SetUp();
    build(R"([{"name": "Barrel", "position": [0, 0, 0], "components": [
                {"type": "BoxCollider", "isTrigger": true, "size": [10, 10, 10], "center": [0, 7, 0]},
                {"type": "Bomb", "radius": 60, "force": 400},
                {"type": "Animator", "controller": "FigureAnimator"},
                {"type": "prop_explosive", "timeBeforeExplosion": 3, "explosionParticles": "Explosion"}]},
              {"name": "Crate", "position": [20, 3, 0], "components": [
                {"type": "BoxCollider", "size": [6, 6, 6]}, {"type": "Rigidbody"}]}])");
  }
};

TEST_F(Props, ATimedPropExplodesAfterItsDelayUntouched) {
  // Set before the first step, so that the wait runs from the start of the level.
  on<prop_explosive>("Barrel").explodesAfterTime = true;
  run(2.9f);
  EXPECT_TRUE(exists("Barrel"));
  EXPECT_FALSE(exists("Explosion"));
  run(0.2f);
  EXPECT_FALSE(exists("Barrel"));
  ASSERT_TRUE(exists("Explosion"));
  EXPECT_EQ(named("Explosion").parent(), nullptr);              // in the world, outliving the prop
  EXPECT_GT(on<physics::Rigidbody>("Crate").velocity().x, 10);  // the blast threw it away
  // The explosion came just after 3 s, so 5.0 s is still within the effect's two seconds and 5.2 s
  // is past them.
  run(1.9f);
  EXPECT_TRUE(exists("Explosion"));
  run(0.2f);  // the effect lasts its two seconds
  EXPECT_FALSE(exists("Explosion"));
  // No touch was logged, so the timer alone set the prop off.
  EXPECT_EQ(rt.log().count("entered Trigger"), 0u);
}

TEST_F(Props, APropTouchedTwiceExplodesOnceAtTheDelayAfterTheFirstTouch) {
  dropPiece({0, 30, 0}, "First");
  for (int i = 0; i < 50 && rt.log().count("entered Trigger") == 0; ++i) step();
  // Accurate to one step of 0.02 s, which the tolerance of 0.03 below allows for.
  const float firstTouch = rt.time().time();
  EXPECT_EQ(rt.log().count("playing anim"), 1u);
  EXPECT_TRUE(on<media::Animator>("Barrel").GetBool("gotTriggered"));
  run(1);
  dropPiece({2, 30, 0}, "Second");
  for (int i = 0; i < 50 && rt.log().count("entered Trigger") == 1; ++i) step();
  EXPECT_EQ(rt.log().count("entered Trigger"), 2u);

  while (exists("Barrel") && rt.time().time() < firstTouch + 4) step();
  EXPECT_NEAR(rt.time().time() - firstTouch, 3, 0.03f);
  // The wait must also stay under the two seconds the first effect lasts, or there would be
  // nothing left to count.
  run(1.6f);  // past the second touch's delay: its wait went with the prop
  // A lookup by name would not reveal a second explosion, so the living objects are counted.
  std::size_t explosions = 0;
  for (const auto& o : rt.objects())
    if (o->isAlive() && o->name() == "Explosion") ++explosions;
  EXPECT_EQ(explosions, 1u);
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(Obstacles, AFigureCollapsesIntoItsRagdollAtEveryTouchOfTheCar) {
  make("Figure", {0, 0, 0});
  auto& starter = on<RagdollStarter>("Figure");
  setState(GameState::PutCarInPosition);
  engine::SceneObject& car = make("Car", {0, 0, -40});
  driveTo(car, {0, 0, -11}, 200);
  EXPECT_EQ(rt.log().count("***** activating Ragdoll"), 1u);
  EXPECT_TRUE(on<WayPoint>("Figure").hasBeenHit);
  EXPECT_FALSE(starter.animator->enabled());
  EXPECT_TRUE(named("Skeleton").activeSelf());
  // Backing out ends the contact, so that the return is a new touch; hasBeenHit, set by the first
  // one, does not block it.
  driveTo(car, {0, 0, -40}, 200);
  driveTo(car, {0, 0, -11}, 200);
  EXPECT_EQ(rt.log().count("***** activating Ragdoll"), 2u);
}

}  // namespace
}  // namespace wreckroom::testing
