// Zombies: the hit of the car during a round, its sounds, score and report, and the removal 5 s
// later.
#include <string>

#include "GameplayFixture.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/Target.h"
#include "platform/media/Animator.h"
#include "platform/media/AudioClip.h"
#include "platform/ui/Ui.h"
#include "scenery/WayPoint.h"

namespace wreckroom::testing {
namespace {

class Zombie : public Gameplay {
 protected:
  void SetUp() override {
    win = &buildArena();
    zombie = &make("Zombie", {0, 0, 0});
    target = zombie->getComponent<Target>();
    win->TargetList.emplace_back(target);
    win->setEnabled(false);  // subscribes to the listed zombies when enabled
    win->setEnabled(true);
    target->onDestroy.add([this](Target& t) {
      ++reports;
      EXPECT_EQ(&t, target);
    });
  }
  // Distinct clips for each list, so that a test sees which one a draw chose.
  std::vector<media::AudioClip*> clips(const std::string& prefix, int n) {
    std::vector<media::AudioClip*> list;
    for (int i = 0; i < n; ++i) {
      auto& clip = rt.assets().load<media::AudioClip>(prefix + std::to_string(i));
      clip.file = "audio/Tick.wav";
      list.push_back(&clip);
    }
    return list;
  }
  engine::SceneObject& carAt(engine::Vec3 at, const char* tag = "Player") {
    engine::SceneObject& car = make("Car", at);
    car.setTag(tag);
    return car;
  }

  engine::SceneObject* zombie = nullptr;
  Target* target = nullptr;
  GameModeDestroy* win = nullptr;
  int reports = 0;
};

TEST_F(Zombie, TheCarInsideDuringARoundKnocksItDownOnceAndItIsGoneFiveSecondsLater) {
  target->sounds = clips("Hit", 16);
  target->impactSounds = clips("Impact", 8);
  target->bloodSounds = clips("Blood", 3);
  rt.random().seed(7);
  engine::Random draws(7);  // the same three draws, in the order of the hit
  const int a = draws.range(0, 15), b = draws.range(0, 7), c = draws.range(0, 2);
  score().RuntimeValue = 25.5f;
  setState(GameState::round);

  carAt({0, 0, -11});  // touching the zombie's trigger, clear of its ragdoll
  for (int i = 0; i < 5 && !target->hasBeenActivated; ++i) step();
  run(1);  // inside for many more physics steps
  EXPECT_TRUE(target->hasBeenActivated);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(win->CountTargetList(), 0);  // at the hit, not when the zombie goes
  EXPECT_FLOAT_EQ(score().RuntimeValue, 35.5f);
  EXPECT_EQ(on<ui::Text>("ScoreText").text, "35.5 ");
  EXPECT_TRUE(zombie->getComponent<WayPoint>()->hasBeenHit);
  EXPECT_FALSE(zombie->getComponent<media::Animator>()->enabled());
  EXPECT_TRUE(named("Skeleton").activeSelf());
  EXPECT_EQ(named("BoneEffect").transform().position(), (engine::Vec3{0, 12, 0}));
  ASSERT_EQ(sounds().size(), 3u);
  EXPECT_EQ(sounds()[0].clip, "Hit" + std::to_string(a));
  EXPECT_EQ(sounds()[0].source, "Voice");
  EXPECT_EQ(sounds()[1].clip, "Impact" + std::to_string(b));
  EXPECT_EQ(sounds()[1].source, "Impact");
  EXPECT_EQ(sounds()[2].clip, "Blood" + std::to_string(c));
  EXPECT_EQ(sounds()[2].source, "Blood");

  run(3.96f);  // 4.96 s after the hit the ragdoll lies still
  ASSERT_TRUE(exists("Zombie"));
  ASSERT_TRUE(exists("BoneEffect"));
  const engine::Vec3 lying = named("Hips").transform().position();
  EXPECT_LT(lying.y, 5);  // it fell
  run(0.06f);
  EXPECT_FALSE(exists("Zombie"));
  EXPECT_FALSE(exists("BoneEffect"));
  ASSERT_TRUE(exists("RemovalEffect"));
  EXPECT_LT(engine::distance(named("RemovalEffect").transform().position(), lying), 0.5f);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(Zombie, OutsideARoundOtherCollidersAndAvoidZombiesLeaveItStanding) {
  struct Case {
    GameState state;
    const char* tag;
    InteractionType::InteractionTypes kind;
  };
  for (Case c : {Case{GameState::wait, "Player", InteractionType::InteractionTypes::Destroy},
                 Case{GameState::PutCarInPosition, "Player", InteractionType::InteractionTypes::Destroy},
                 Case{GameState::round, "Untagged", InteractionType::InteractionTypes::Destroy},
                 Case{GameState::round, "Player", InteractionType::InteractionTypes::Avoid}}) {
    setState(c.state);
    target->type = c.kind;
    engine::SceneObject& car = carAt({0, 0, 0}, c.tag);
    run(0.2f);
    EXPECT_FALSE(target->hasBeenActivated) << gameStateName(c.state) << " " << c.tag;
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(score().RuntimeValue, 0);
    car.destroy();
    step();
  }
  // The same zombie falls at the car's first touch in a later round.
  target->type = InteractionType::InteractionTypes::Destroy;
  setState(GameState::round);
  carAt({0, 0, 0});
  run(0.1f);
  EXPECT_TRUE(target->hasBeenActivated);
  EXPECT_EQ(reports, 1);
  EXPECT_FLOAT_EQ(score().RuntimeValue, 10);
}

}  // namespace
}  // namespace wreckroom::testing
