// Animation controllers: parameters, transitions, playing a state, the enabled flag, the end of
// a state in game time, tracks and events, and controllers as data.
#include "MediaTestSupport.h"

namespace mediatest {
namespace {

using media::AnimatorCondition;
using media::ConditionMode;
using media::ParameterType;

// The members are built in the order of their declaration and before the constructor body runs, so
// the controller, the object and its animator all exist when the body fills in and attaches the
// controller.
class Animators : public MediaTest {
 protected:
  // Idle <-> Walk on the bool "isWalking"; any state -> Hit on the trigger "hit"; Hit (0.5 s)
  // back to Idle at its end; Explode (1 s) when "gotTriggered" is set.
  Animators() {
    // A default is a plain number whatever the type: 0 stands for false or a trigger that is not
    // set.
    zombie.parameters = {{"isWalking", ParameterType::Bool, 0},
                         {"hit", ParameterType::Trigger, 0},
                         {"speed", ParameterType::Float, 0.5f},
                         {"lives", ParameterType::Int, 3},
                         {"gotTriggered", ParameterType::Bool, 0}};
    // No default state is named here; the tests find the animator in Idle, the first one listed.
    zombie.states = {{.name = "Idle", .length = 1, .loop = true},
                     {.name = "Walk", .length = 0.8f, .loop = true},
                     {.name = "Hit", .length = 0.5f},
                     {.name = "Explode", .length = 1}};
    // A transition without "from" can be taken in any state. A condition without a mode asks for a
    // set parameter. An exitTime of 1 means one full length of the state, not one second: 0.5 s
    // for Hit.
    zombie.transitions = {{.from = "Idle", .to = "Walk", .conditions = {{"isWalking"}}},
                          {.from = "Walk", .to = "Idle", .conditions = {{"isWalking", ConditionMode::IfNot}}},
                          {.to = "Hit", .conditions = {{"hit"}}},
                          {.from = "Hit", .to = "Idle", .exitTime = 1},
                          {.from = "Idle", .to = "Explode", .conditions = {{"gotTriggered"}}}};
    zombie.validate();
    animator.controller = &zombie;
  }

  media::AnimatorController zombie;
  engine::SceneObject& object = rt.createObject("Zombie");
  media::Animator& animator = object.addComponent<media::Animator>();
};

TEST_F(Animators, ParametersDriveTransitionsAndTriggersAreUsedUp) {
  EXPECT_EQ(animator.currentState(), "Idle");
  EXPECT_FLOAT_EQ(animator.GetFloat("speed"), 0.5f);  // defaults
  EXPECT_EQ(animator.GetInteger("lives"), 3);
  rt.step(0.1f);
  animator.SetBool("isWalking", true);
  rt.step(0.1f);
  EXPECT_EQ(animator.currentState(), "Walk");
  // The transition is taken first and the whole frame then counts for the new state: 0.1 s of 0.8
  // s is 0.125.
  EXPECT_NEAR(animator.normalizedTime(), 0.1f / 0.8f, 1e-6f);  // the new state starts in this frame

  animator.SetTrigger("hit");
  EXPECT_TRUE(animator.GetBool("hit"));
  rt.step(0.125f);
  EXPECT_EQ(animator.currentState(), "Hit");
  EXPECT_FALSE(animator.GetBool("hit"));  // used by the transition
  // The frame that entered Hit counted 0.125 s, and three more make exactly 0.5 s. Transitions are
  // looked at before time moves on, so the state has reached its end here but is left only in the
  // next frame.
  steps(3, 0.125f);                       // its length is over
  EXPECT_EQ(animator.currentState(), "Hit");
  rt.step(0.125f);  // the exit-time transition, one per frame
  EXPECT_EQ(animator.currentState(), "Idle");
  // isWalking was set all along, yet Idle was still current after the last frame, because a frame
  // takes one transition at most.
  rt.step(0.125f);
  EXPECT_EQ(animator.currentState(), "Walk");
}

TEST_F(Animators, ConditionsCompareTheirParameter) {
  struct Case {
    AnimatorCondition condition;
    ParameterType type;
    float value;
    bool holds;
  };
  // Greater is strict: 2 is not greater than 2.
  const std::vector<Case> cases = {
      {{"p", ConditionMode::If}, ParameterType::Bool, 1, true},
      {{"p", ConditionMode::If}, ParameterType::Bool, 0, false},
      {{"p", ConditionMode::IfNot}, ParameterType::Bool, 0, true},
      {{"p", ConditionMode::If}, ParameterType::Trigger, 1, true},
      {{"p", ConditionMode::Greater, 2}, ParameterType::Float, 2.5f, true},
      {{"p", ConditionMode::Greater, 2}, ParameterType::Float, 2, false},
      {{"p", ConditionMode::Less, 2}, ParameterType::Int, 1, true},
      {{"p", ConditionMode::Equals, 4}, ParameterType::Int, 4, true},
      {{"p", ConditionMode::NotEqual, 4}, ParameterType::Int, 4, false},
  };
  // Sized once and not grown, because the animator is given the address of an element, and growing
  // the vector would move its elements.
  std::vector<media::AnimatorController> controllers(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.condition.mode) << " value " << c.value);
    media::AnimatorController& controller = controllers[i];
    // The value under test is the parameter's default, so no setter is needed, and a trigger can
    // start out set.
    controller.parameters = {{"p", c.type, c.value}};
    controller.states = {{.name = "A", .length = 1}, {.name = "B", .length = 1}};
    controller.transitions = {{.from = "A", .to = "B", .conditions = {c.condition}}};
    controller.validate();
    // Assigning another controller makes the animator start over with that controller's states and
    // defaults; otherwise a B reached in one case would carry over to the next.
    animator.controller = &controller;
    rt.step(0.1f);
    EXPECT_EQ(animator.currentState(), c.holds ? "B" : "A");
  }
}

TEST_F(Animators, PlayStartsANamedStateFromItsStart) {
  animator.Play("Explode");
  rt.step(0.25f);
  // Explode lasts 1 s, so its normalised time equals the seconds played.
  EXPECT_FLOAT_EQ(animator.normalizedTime(), 0.25f);
  // The change shows at once, without a step, even when the state is already the current one.
  EXPECT_TRUE(animator.Play("Explode"));  // again: back to its start
  EXPECT_EQ(animator.currentState(), "Explode");
  EXPECT_FLOAT_EQ(animator.normalizedTime(), 0.0f);

  // An unknown name returns false with a log line and leaves the current state running.
  EXPECT_FALSE(animator.Play("Dance"));
  EXPECT_EQ(animator.currentState(), "Explode");
  EXPECT_TRUE(rt.log().contains("Animator on 'Zombie': no state 'Dance'"));
}

TEST_F(Animators, ADisabledAnimatorStandsWhereItIsAndKeepsItsParameters) {
  animator.Play("Explode");
  rt.step(0.25f);
  animator.setEnabled(false);
  animator.SetBool("isWalking", true);
  // One second would be enough to finish Explode, so an unchanged 0.25 shows that time does not
  // count while the animator is disabled.
  steps(4, 0.25f);
  EXPECT_FLOAT_EQ(animator.normalizedTime(), 0.25f);
  EXPECT_TRUE(animator.GetBool("isWalking"));

  animator.Play("Idle");  // taken now, started when enabled
  EXPECT_EQ(animator.currentState(), "Idle");
  animator.setEnabled(true);
  rt.step(0.25f);
  // The parameter set while the animator was disabled was kept, so the first enabled frame goes
  // straight from Idle to Walk.
  EXPECT_EQ(animator.currentState(), "Walk");
}

TEST_F(Animators, AStateEndsAfterItsLengthInGameTimeAndAPausedGameStandsStill) {
  std::vector<std::pair<std::string, float>> ended;
  animator.stateEnded.add([&](const std::string& s) { ended.emplace_back(s, rt.time().time()); });
  animator.SetBool("gotTriggered", true);
  rt.step(0.5f);  // Explode starts and runs for half a second
  rt.time().setPaused(true);
  // Five seconds of steps, far more than the rest of the state, must add nothing while the game is
  // paused.
  steps(10, 0.5f);
  EXPECT_TRUE(ended.empty());
  EXPECT_FLOAT_EQ(animator.normalizedTime(), 0.5f);
  rt.time().setPaused(false);
  rt.step(0.25f);
  EXPECT_TRUE(ended.empty());
  rt.step(0.25f);
  // The recorded time is game time: 0.5 + 0.25 + 0.25 = 1.0, with the paused steps left out.
  EXPECT_EQ(ended, (std::vector<std::pair<std::string, float>>{{"Explode", 1.0f}}));
  EXPECT_FLOAT_EQ(animator.normalizedTime(), 1.0f);  // it holds its end
  steps(3, 0.5f);
  EXPECT_EQ(ended.size(), 1u);  // a state ends once; a loop never does
}

TEST_F(Animators, WrongParametersWarnAndChangeNothing) {
  animator.SetBool("nope", true);
  animator.SetFloat("isWalking", 2);
  animator.SetTrigger("isWalking");
  EXPECT_TRUE(rt.log().contains("Animator on 'Zombie': no parameter 'nope'"));
  // One line from SetFloat and one from SetTrigger: both name a parameter that exists but has
  // another type.
  EXPECT_EQ(rt.log().count("Animator on 'Zombie': parameter 'isWalking' is a Bool"), 2u);
  EXPECT_FALSE(animator.GetBool("isWalking"));

  // Without a controller the animator has no state and no parameters; a setter then logs a line,
  // and the state's name is empty.
  auto& bare = rt.createObject("Bare").addComponent<media::Animator>();
  bare.SetBool("isWalking", true);
  EXPECT_EQ(bare.currentState(), "");
  EXPECT_TRUE(rt.log().contains("Animator on 'Bare': no controller for parameter 'isWalking'"));
}

TEST_F(Animators, TracksMoveTurnAndScaleFromTheRestPoseAndEventsCallMethods) {
  auto& icon = rt.createObject("Icon", &object);
  icon.transform().setLocalPosition({1, 2, 3});
  icon.transform().setLocalScale({2, 2, 2});
  auto& counter = object.addComponent<Counter>();
  media::AnimatorController lock;
  // Track paths are relative to the animated object: "Icon" is its child, and an empty path is the
  // object itself. The event list is not sorted by time, so "nobody" at 0.2 stands last.
  lock.states = {
      {.name = "Closed", .length = 1},
      {.name = "LockOpenAnimation",
       .length = 1,
       .tracks = {{"Icon", media::AnimatedProperty::Position, {{0, {0, 0, 0}}, {1, {0, 10, 0}}}},
                  {"Icon", media::AnimatedProperty::Scale, {{0, {1, 1, 1}}, {0.5f, {0.5f, 0.5f, 0.5f}}}},
                  {"", media::AnimatedProperty::Rotation, {{0, {0, 0, 0}}, {1, {0, 90, 0}}}}},
       .events = {{0, "bump", {}}, {0.5f, "say", std::string("half")}, {1, "bump", {}}, {0.2f, "nobody", {}}}}};
  lock.validate();
  animator.controller = &lock;
  // The second round starts from a pose the first one changed. The same results come out only if
  // offsets are applied to the remembered rest pose and not to the current one.
  for (int replay = 0; replay < 2; ++replay) {  // replaying does not add up the offsets
    SCOPED_TRACE(replay);
    counter.calls.clear();
    animator.Play("LockOpenAnimation");
    rt.step(0.5f);
    // Halfway through, the position key is 5, added to the resting 2. Scale multiplies: the
    // resting 2 times 0.5 gives 1. The rotation is half of 90.
    EXPECT_FLOAT_EQ(icon.transform().localPosition().y, 7);
    EXPECT_FLOAT_EQ(icon.transform().localScale().x, 1);
    EXPECT_NEAR(object.transform().localEulerAngles().y, 45, 1e-3f);
    rt.step(0.5f);
    EXPECT_FLOAT_EQ(icon.transform().localPosition().y, 12);
    // An event at time 0 and one exactly at the end both fire, each once per run.
    EXPECT_EQ(counter.calls, (std::vector<std::string>{"bump", "say half", "bump"}));
  }
  // Once per round: an event that finds no method is logged and does not stop the events or tracks
  // around it.
  EXPECT_EQ(rt.log().count("Animation event 'nobody' on 'Zombie': no component has that method"), 2u);
}

TEST_F(Animators, ControllersAreSharedAssetsAndFaultsInThemAreNamed) {
  // The transition from any state back to Still needs heat below 0. With the default of 0.25 it
  // does not hold, so Shake can go on. The track names no path and therefore moves the barrel
  // itself.
  writeAsset("shared/Barrel.json", R"({"type": "AnimatorController",
    "parameters": [{"name": "gotTriggered", "type": "Bool"}, {"name": "heat", "type": "Float", "default": 0.25}],
    "states": [{"name": "Still", "length": 1, "loop": true},
               {"name": "Shake", "length": 0.2, "loop": true,
                "tracks": [{"property": "Position", "keys": [{"time": 0, "value": 0}, {"time": 0.1, "value": [1, 0, 0]}]}]}],
    "transitions": [{"from": "Still", "to": "Shake", "conditions": [{"parameter": "gotTriggered"}]},
                    {"to": "Still", "conditions": [{"parameter": "heat", "mode": "Less", "threshold": 0}]}]})");
  build(R"([{"name": "Barrel", "position": [0, 5, 0], "components": [{"type": "Animator", "controller": "Barrel"}]}])");
  auto& barrel = *rt.find("Barrel")->getComponent<media::Animator>();
  EXPECT_FLOAT_EQ(barrel.GetFloat("heat"), 0.25f);
  barrel.SetBool("gotTriggered", true);
  rt.step(0.05f);
  EXPECT_EQ(barrel.currentState(), "Shake");
  // 0.05 s is halfway between the keys at 0 and 0.1, so x is 0.5; y stays at the 5 of the rest
  // pose because the keys are offsets.
  EXPECT_FLOAT_EQ(barrel.object().transform().position().x, 0.5f);
  EXPECT_FLOAT_EQ(barrel.object().transform().position().y, 5);

  struct Case {
    const char* data;
    const char* message;
  };
  // Each entry is the inside of a JSON object; the loop adds the type in front and the closing
  // brace. Misspellings such as "lenght" must match the expected message.
  const std::vector<Case> faults = {
      {R"("states": [{"name": "A"}, {"name": "A"}])", "state 'A' is named twice"},
      {R"("states": [{"name": "A"}], "defaultState": "B")", "no default state 'B'"},
      {R"("states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B"}])",
       "transition 'A' -> 'B': no state 'B'"},
      {R"("states": [{"name": "A"}], "transitions": [{"to": "A", "conditions": [{"parameter": "x"}]}])",
       "transition 'any' -> 'A': no parameter 'x'"},
      {R"("parameters": [{"name": "x", "type": "Float"}], "states": [{"name": "A"}],
          "transitions": [{"to": "A", "conditions": [{"parameter": "x"}]}])",
       "the condition on 'x' does not fit a Float"},
      {R"("states": [{"name": "A", "lenght": 1}])", "a clip {\"name\", \"length\", …} has no field \"lenght\""},
      {R"("states": [{"name": "A", "tracks": [{"property": "Scale", "keys": [{"time": 1, "value": 1}, {"time": 0, "value": 2}]}]}])",
       "keys: times must rise"},
  };
  for (std::size_t i = 0; i < faults.size(); ++i) {
    SCOPED_TRACE(faults[i].message);
    // Every case gets its own asset name and file, so none can meet an instance or data from a
    // case before it.
    const std::string name = "Broken" + std::to_string(i);
    writeAsset("shared/" + name + ".json", std::string(R"({"type": "AnimatorController", )") + faults[i].data + "}");
    // Caught by hand because the message has to be examined too. If load() returns normally,
    // ADD_FAILURE reports it and the loop goes on to the next case.
    try {
      rt.assets().load<media::AnimatorController>(name);
      ADD_FAILURE() << "loaded";
    } catch (const engine::EngineError& e) {
      EXPECT_NE(std::string(e.what()).find(faults[i].message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace mediatest
