// Lifecycle calls, the order of one step, removal and errors inside game code.
#include <stdexcept>

#include "EngineTestSupport.h"

namespace enginetest {
namespace {

using engine::SceneObject;
using Lines = std::vector<std::string>;
using LifecycleTest = EngineTest;

// A step of zero length still runs the frame calls but has no time for a fixed step, so
// fixedUpdate is missing from these journals.
TEST_F(LifecycleTest, AddedComponentIsCreatedAndEnabledAtOnceAndStartsInTheNextStep) {
  rt.createObject("A").addComponent<Probe>();
  EXPECT_EQ(takeJournal(), (Lines{"A.awake", "A.onEnable"}));
  rt.step(0);
  EXPECT_EQ(takeJournal(), (Lines{"A.start", "A.update", "A.lateUpdate"}));
  rt.step(0);
  EXPECT_EQ(takeJournal(), (Lines{"A.update", "A.lateUpdate"}));
}

// Every case must give the same journal, whichever switch holds the component back: its own, its
// object's or that of an object above.
TEST_F(LifecycleTest, ComponentCreatedSwitchedOffStartsOnlyAfterItIsFirstSwitchedOn) {
  struct Case {
    const char* name;
    std::function<Probe&()> create;  // a probe on object "P" that is not active and enabled
    std::function<void(Probe&)> switchOn;
  };
  const Case cases[] = {
      {"inactive object",
       [&]() -> Probe& {
         SceneObject& o = rt.createObject("P");
         o.setActive(false);
         return o.addComponent<Probe>();
       },
       [](Probe& p) { p.object().setActive(true); }},
      {"inactive parent",
       [&]() -> Probe& {
         SceneObject& parent = rt.createObject("Parent");
         parent.setActive(false);
         // P's own switch stays on here. Just the parent holds it back, so the parent is what
         // switchOn has to change.
         return rt.createObject("P", &parent).addComponent<Probe>();
       },
       [](Probe& p) { p.object().parent()->setActive(true); }},
      {"disabled in data",
       [&]() -> Probe& {
         auto roots = rt.sceneData().buildFromText(R"([{"name": "P",
             "components": [{"type": "Probe", "enabled": false}]}])",
                                                   nullptr, "test data");
         return *roots.at(0)->getComponent<Probe>();
       },
       [](Probe& p) { p.setEnabled(true); }},
      {"inactive in data",
       [&]() -> Probe& {
         auto roots = rt.sceneData().buildFromText(R"([{"name": "P", "active": false,
             "components": [{"type": "Probe"}]}])",
                                                   nullptr, "test data");
         return *roots.at(0)->getComponent<Probe>();
       },
       [](Probe& p) { p.object().setActive(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    takeJournal();
    Probe& p = c.create();
    // The filter drops lines of other objects. awake comes at creation even for a component that
    // is switched off, while onEnable waits.
    EXPECT_EQ(only(takeJournal(), {"P."}), (Lines{"P.awake"}));
    EXPECT_FALSE(p.isActiveAndEnabled());
    // Two steps, to show that start is held back and not merely one step late.
    rt.step(0);
    rt.step(0);
    EXPECT_EQ(only(takeJournal(), {"P."}), Lines{});
    c.switchOn(p);
    // Switching on calls onEnable at once, outside any step; start still waits for the next step.
    EXPECT_EQ(only(takeJournal(), {"P."}), (Lines{"P.onEnable"}));
    rt.step(0);
    EXPECT_EQ(only(takeJournal(), {"P."}), (Lines{"P.start", "P.update", "P.lateUpdate"}));
    // The first-frame call comes once only.
    p.setEnabled(false);
    // Off and on again between two steps: both calls are reported, but start is not repeated.
    p.setEnabled(true);
    rt.step(0);
    EXPECT_EQ(only(takeJournal(), {"P."}), (Lines{"P.onDisable", "P.onEnable", "P.update", "P.lateUpdate"}));

    // Removing the topmost object also takes the parent of the second case along, so the next case
    // begins with an empty runtime.
    SceneObject* root = &p.object();
    while (root->parent()) root = root->parent();
    root->destroy();
    rt.step(0);
  }
}

TEST_F(LifecycleTest, ActivationOfAnObjectReachesTheComponentsBelowIt) {
  // The tree is Parent, Child, Off, each below the one before. Off has its own switch off, and
  // Shelf is a separate inactive root to move things under.
  Probe& parent = probeOn("Parent");
  Probe& child = probeOn("Child", &parent.object());
  Probe& off = probeOn("Off", &child.object());
  off.object().setActive(false);
  SceneObject& shelf = rt.createObject("Shelf");
  shelf.setActive(false);
  takeJournal();
  SceneObject& p = parent.object();
  SceneObject& c = child.object();

  struct Step {
    const char* name;
    std::function<void()> act;
    Lines expected;
  };
  // The rows build on each other: each starts from the state the row before left, so their order
  // matters. A hook is expected only when a component's effective state changes, which takes its
  // own switch and those of its object and all objects above.
  const Step steps[] = {
      {"parent off", [&] { p.setActive(false); }, {"Parent.onDisable", "Child.onDisable"}},
      {"parent off again", [&] { p.setActive(false); }, {}},
      {"child off under an inactive parent", [&] { c.setActive(false); }, {}},
      {"parent on, child still off", [&] { p.setActive(true); }, {"Parent.onEnable"}},
      {"child on, its own inactive child stays off", [&] { c.setActive(true); }, {"Child.onEnable"}},
      {"component disabled", [&] { child.setEnabled(false); }, {"Child.onDisable"}},
      {"a disabled component ignores its parent",
       [&] {
         // Child's component is disabled at this point, so the parent going off and on changes
         // nothing for it and only Parent reports.
         p.setActive(false);
         p.setActive(true);
       },
       {"Parent.onDisable", "Parent.onEnable"}},
      {"component enabled", [&] { child.setEnabled(true); }, {"Child.onEnable"}},
      {"moved under an inactive object", [&] { c.setParent(&shelf); }, {"Child.onDisable"}},
      {"moved back to the root", [&] { c.setParent(nullptr); }, {"Child.onEnable"}},
      {"switched on below an active parent", [&] { off.object().setActive(true); }, {"Off.onEnable"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(takeJournal(), s.expected);
  }
  // Off never moved itself, yet it followed Child to the shelf and back, and ends up live because
  // every object above it is active again.
  EXPECT_TRUE(off.isActiveAndEnabled());
}

TEST_F(LifecycleTest, RemovalReadsAsNoneAndDisablesAtOnceAndIsCarriedOutAtTheEndOfTheStep) {
  Probe& killer = probeOn("Killer");
  Probe& victim = probeOn("Victim");
  Probe& inner = probeOn("Inner", &victim.object());
  // Created after the victims, so it would show if removing objects in the middle of the update
  // made the walk skip someone behind them.
  probeOn("Bystander");
  // Gets the start calls out of the way. The removal then happens in the second step, which is
  // what the frame count in the action checks.
  rt.step(0);
  takeJournal();

  engine::Ref<SceneObject> victimRef(victim.object());
  engine::Ref<SceneObject> innerRef(inner.object());
  engine::Ref<Probe> innerProbe(inner);
  killer.actions["update"] = [&](Probe&) {
    if (rt.time().frameCount() != 2) return;
    rt.destroy(victim.object());
    // The references read as none inside the very update that asked for the removal, although the
    // objects exist until the step ends, as the call on the victim below shows.
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(innerRef);
    EXPECT_FALSE(innerProbe);
    EXPECT_FALSE(victim.isActiveAndEnabled());
    EXPECT_EQ(rt.find("Victim"), nullptr);
    EXPECT_EQ(rt.find("Inner"), nullptr);
    // The two left are the probes of Killer and Bystander.
    EXPECT_EQ(rt.findObjectsOfType<Probe>(true).size(), 2u);
  };
  rt.step(0);
  const Lines lines = takeJournal();
  EXPECT_EQ(only(lines, {"Killer.", "Bystander."}),
            (Lines{"Killer.update", "Bystander.update", "Killer.lateUpdate", "Bystander.lateUpdate"}));
  // No per-frame call reaches a removed object: each is disabled at the request, in the killer's
  // update, and destroyed after the late calls.
  EXPECT_EQ(only(lines, {"Victim."}), (Lines{"Victim.onDisable", "Victim.onDestroyed"}));
  EXPECT_EQ(only(lines, {"Inner."}), (Lines{"Inner.onDisable", "Inner.onDestroyed"}));
  // The probe notes its line before it runs the action, so the disabling follows directly on the
  // killer's update, the parent first (+1) and then the child (+2).
  EXPECT_EQ(indexOf(lines, "Victim.onDisable"), indexOf(lines, "Killer.update") + 1);
  EXPECT_EQ(indexOf(lines, "Inner.onDisable"), indexOf(lines, "Killer.update") + 2);
  EXPECT_GT(indexOf(lines, "Victim.onDestroyed"), indexOf(lines, "Bystander.lateUpdate"));
  EXPECT_GT(indexOf(lines, "Inner.onDestroyed"), indexOf(lines, "Bystander.lateUpdate"));
  EXPECT_EQ(objectNames(), (Lines{"Killer", "Bystander"}));
  EXPECT_TRUE(killer.object().children().empty());
  // The objects are gone now; their references still answer safely.
  EXPECT_FALSE(victimRef);
  // The object is destroyed by now, so the reference has to notice this without reading the
  // object.
  EXPECT_THROW(victimRef->name(), engine::EngineError);
}

// Each case sets up its objects, empties the journal and asks for a removal. The journal is then
// compared over the request and the following step together.
TEST_F(LifecycleTest, RemovalCases) {
  struct Case {
    const char* name;
    std::function<void()> request;  // after one step, before the next
    Lines expected;                 // journal of the request and the next step
    Lines remaining;                // objects left afterwards
  };
  const Case cases[] = {
      {"component only",
       [&] {
         Probe& p = probeOn("Keep");
         rt.step(0);
         takeJournal();
         p.destroy();
         // The component is hidden from lookups at once, while its object stays and can still be
         // found by name.
         EXPECT_EQ(p.object().getComponent<Probe>(), nullptr);
         EXPECT_EQ(rt.findObjectOfType<Probe>(true), nullptr);
         EXPECT_EQ(rt.find("Keep"), &p.object());
       },
       {"Keep.onDisable", "Keep.onDestroyed"},
       {"Keep"}},
      {"inactive object: never enabled, so only destroyed",
       [&] {
         Probe& p = probeOn("Sleeper");
         // Creation enabled the probe and this switches it off, but both lines are emptied out
         // before the request. A component that is already off gets no second onDisable on
         // removal.
         p.object().setActive(false);
         rt.step(0);
         takeJournal();
         p.object().destroy();
       },
       {"Sleeper.onDestroyed"},
       {}},
      {"removal requested while tearing down",
       [&] {
         Probe& first = probeOn("First");
         Probe& second = probeOn("Second");
         // The capture refers to the component itself, not to the local name, so the action may
         // run after this function has returned.
         first.actions["onDestroyed"] = [&second](Probe&) { second.object().destroy(); };
         rt.step(0);
         takeJournal();
         // Second still gets its update and late update, as its removal is not asked for until
         // First is torn down. It then goes in the same step, so the teardown must go on until no
         // requests are left.
         first.object().destroy();
       },
       {"First.onDisable", "Second.update", "Second.lateUpdate", "First.onDestroyed", "Second.onDisable",
        "Second.onDestroyed"},
       {}},
      {"component removal requested while tearing down a component",
       [&] {
         Probe& first = probeOn("First");
         Probe& second = probeOn("Second");
         // The same chain with single components: both probes go in one step, and both objects
         // stay.
         first.actions["onDestroyed"] = [&second](Probe&) { second.destroy(); };
         rt.step(0);
         takeJournal();
         first.destroy();
       },
       {"First.onDisable", "Second.update", "Second.lateUpdate", "First.onDestroyed", "Second.onDisable",
        "Second.onDestroyed"},
       {"First", "Second"}},
      {"requested between steps",
       [&] {
         Probe& p = probeOn("Between");
         rt.step(0);
         takeJournal();
         p.object().destroy();
       },
       {"Between.onDisable", "Between.onDestroyed"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.request();
    rt.step(0);
    EXPECT_EQ(takeJournal(), c.expected);
    EXPECT_EQ(objectNames(), c.remaining);
    // This only asks for the removals. The objects are taken out by the step below, so the list
    // does not shrink while it is walked.
    for (const auto& o : rt.objects()) o->destroy();
    rt.step(0);
    takeJournal();
  }
}

TEST_F(LifecycleTest, AnObjectPlacedUnderARemovedObjectGoesWithIt) {
  SceneObject& doomed = rt.createObject("Doomed");
  SceneObject& mover = rt.createObject("Mover");
  // No step follows yet, so Doomed is marked as removed but still exists and can be named as a
  // parent.
  doomed.destroy();
  // Creating below a removed object and moving an object there do not throw. The result simply
  // counts as removed from the start.
  SceneObject& late = rt.createObject("Late", &doomed);
  mover.setParent(&doomed);
  EXPECT_FALSE(engine::Ref<SceneObject>(late));
  EXPECT_FALSE(engine::Ref<SceneObject>(mover));
  // Adding components or building a template there does throw, so no new hooks run on an object
  // that is already going.
  EXPECT_THROW(late.addComponent<Probe>(), engine::EngineError);
  EXPECT_THROW(rt.instantiate(rt.templateNamed("Turret"), &doomed), engine::EngineError);
  rt.step(0);
  // Late and Mover go with Doomed, and the refused template has left no object behind either.
  EXPECT_TRUE(rt.objects().empty());
  // The refused addComponent must not have called awake on a probe before it threw.
  EXPECT_EQ(takeJournal(), Lines{});
}

TEST_F(LifecycleTest, CallingThroughANoneReferenceThrowsTheEngineError) {
  SceneObject& o = rt.createObject("Gone");
  Probe& p = o.addComponent<Probe>();
  engine::Ref<SceneObject> object(o);
  engine::Ref<Probe> probe(p);
  // A reference to the base type, made from one to the derived type, has to follow the same
  // component and turn to none with it.
  engine::Ref<engine::Component> asComponent(probe);
  EXPECT_EQ(object->name(), "Gone");
  EXPECT_EQ(&asComponent->object(), &o);

  o.destroy();
  const engine::Ref<SceneObject> empty;
  // Two ways to be none, an object that was removed and a reference that was never set, must
  // behave alike.
  const engine::Ref<SceneObject>* noneRefs[] = {&object, &empty};
  for (const engine::Ref<SceneObject>* r : noneRefs) {
    EXPECT_FALSE(*r);
    EXPECT_TRUE(*r == nullptr);
    EXPECT_EQ(r->getOrNull(), nullptr);
    EXPECT_THROW((*r)->name(), engine::EngineError);
  }
  EXPECT_FALSE(probe);
  EXPECT_THROW(asComponent->object(), engine::EngineError);
  // A reference made from a none reference is none too.
  EXPECT_FALSE(engine::Ref<engine::Component>(probe));

  // Up to here the object was only marked as removed. The step destroys it, and the reference must
  // still throw rather than reach into freed memory.
  rt.step(0);
  EXPECT_THROW(probe->object(), engine::EngineError);
}

// Throws in the hook named by `throwIn`: a std::exception of its own, the engine's error by calling
// through a none reference, or something that is no std::exception at all.
class Thrower : public engine::Component {
 public:
  // Own throws a standard exception, NoneRef provokes the engine's own error, and NotStandard
  // throws a plain int that a handler for std::exception would miss.
  enum class How { Own, NoneRef, NotStandard };
  // Static because awake and onEnable run inside addComponent, before a test holds the component
  // and could set a member on it.
  static inline std::string throwIn;
  static inline How how = How::Own;

 protected:
  void awake() override { hook("awake"); }
  void onEnable() override { hook("onEnable"); }
  void onDisable() override { hook("onDisable"); }
  void start() override { hook("start"); }
  void update() override { hook("update"); }
  void fixedUpdate() override { hook("fixedUpdate"); }
  void lateUpdate() override { hook("lateUpdate"); }
  void onDestroyed() override { hook("onDestroyed"); }

 private:
  void hook(const std::string& name) {
    // Noted before anything is thrown, so the journal shows the call even when the hook fails.
    note("Thrower." + name);
    if (name != throwIn) return;
    // The call through the empty reference throws, so control does not reach the lines below. With
    // Own neither condition holds and the last line throws.
    if (how == How::NoneRef) (void)engine::Ref<SceneObject>()->name();
    if (how == How::NotStandard) throw 42;
    throw std::runtime_error("boom");
  }
};

TEST_F(LifecycleTest, AnExceptionInAHookIsLoggedAndTheRestOfTheStepGoesOn) {
  engine::types().registerModule("thrower", [](engine::TypeRegistry& t) { t.component<Thrower>("Thrower"); });
  // 1/64 is exact in binary, so one step of that length gives exactly one fixedUpdate, with no
  // rounding to tip it to none or two.
  rt.time().setFixedDeltaTime(1.0f / 64);
  // The hooks in the order one short life calls them. The list serves both to make the cases and
  // as the expected journal.
  const Lines all{"awake", "onEnable", "start", "fixedUpdate", "update", "lateUpdate", "onDisable", "onDestroyed"};
  struct Case {
    std::string hook;
    Thrower::How how;
    std::string logLine;
  };
  std::vector<Case> cases;
  // One case for each of the eight hooks, then two more that vary only the kind of exception. The
  // log line names the type and hook, then the object in quotes.
  for (const auto& h : all) cases.push_back({h, Thrower::How::Own, "Thrower." + h + " on 'Thrower': boom"});
  cases.push_back({"update", Thrower::How::NoneRef, "Thrower.update on 'Thrower': reference to a removed or missing"});
  cases.push_back({"update", Thrower::How::NotStandard, "Thrower.update on 'Thrower': unknown exception"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook + " " + std::to_string(static_cast<int>(c.how)));
    Thrower::throwIn = c.hook;
    Thrower::how = c.how;
    rt.log().clear();
    takeJournal();
    SceneObject& t = rt.createObject("Thrower");
    t.addComponent<Thrower>();
    // Created after the thrower, so in each phase it comes later and would miss its call if the
    // exception ended the phase.
    SceneObject& other = rt.createObject("Other");
    other.addComponent<Probe>();
    rt.step(1.0f / 64);
    // Asked for between the steps, so onDisable comes now and onDestroyed at the end of the empty
    // step. A failed awake or onEnable does not excuse the component from either.
    t.destroy();
    other.destroy();
    rt.step(0);

    // Each hook runs once in this short life, so a single failing hook leaves exactly one line.
    ASSERT_EQ(rt.log().lines().size(), 1u);
    // A search from position 0 that finds the text at 0 means the line begins with it; what
    // follows in the message is left open.
    EXPECT_EQ(rt.log().lines()[0].rfind(c.logLine, 0), 0u) << rt.log().lines()[0];
    EXPECT_EQ(rt.log().kinds()[0], engine::LogKind::Error);
    // Every later call still happened, to the thrower itself and to everyone else.
    Lines expectedThrower, expectedOther;
    for (const auto& h : all) {
      expectedThrower.push_back("Thrower." + h);
      expectedOther.push_back("Other." + h);
    }
    const Lines lines = takeJournal();
    EXPECT_EQ(only(lines, {"Thrower."}), expectedThrower);
    EXPECT_EQ(only(lines, {"Other."}), expectedOther);
  }
  // The setting is static and would otherwise outlive this test.
  Thrower::throwIn.clear();
}

TEST_F(LifecycleTest, TriggerReportsReachTheLiveComponentsOfTheObject) {
  SceneObject& zone = rt.createObject("Zone");
  Probe& failing = zone.addComponent<Probe>();
  Probe& disabled = zone.addComponent<Probe>();
  Probe& removed = zone.addComponent<Probe>();
  // All four probes share one object and so write the same journal line. The extra note in this
  // one's action is what proves that it was reached.
  Probe& live = zone.addComponent<Probe>();
  Probe& car = probeOn("Car");
  failing.actions["onTriggerEnter"] = [](Probe&) { throw engine::EngineError("zone failed"); };
  live.actions["onTriggerEnter"] = [](Probe&) { note("live component heard it"); };
  disabled.setEnabled(false);
  // No step follows, so the component still exists while the report is sent and has to be passed
  // over because of its mark.
  removed.destroy();
  takeJournal();

  // The report is sent by hand, without a physics system, so the test covers only how it is passed
  // on to the components.
  rt.sendTrigger(engine::Runtime::TriggerPhase::Enter, zone, car);
  // The failure is logged and the later component still hears of it; the others hear nothing.
  EXPECT_EQ(takeJournal(), (Lines{"Zone.onTriggerEnter", "Zone.onTriggerEnter", "live component heard it"}));
  EXPECT_EQ(rt.log().lines(), (Lines{"Probe.onTriggerEnter on 'Zone': zone failed"}));
}

// Records the systems' part of the step.
class RecordingSystem : public engine::System {
 public:
  explicit RecordingSystem(engine::Runtime& rt) : m_rt(rt) {}
  void physicsStep(float dt) override {
    // The physics step must be given the fixed time, not the length of the frame, which is twice
    // as long in the first step of the test below.
    EXPECT_EQ(dt, m_rt.time().fixedDeltaTime());
    note("system.physicsStep");
  }
  void arUpdate() override { note("system.arUpdate"); }
  void inputEvents() override { note("system.inputEvents"); }
  void render() override { note("system.render"); }

 private:
  engine::Runtime& m_rt;
};

// The text is taken by value so that it lives in the coroutine's frame. A reference could dangle
// once the caller's temporary is gone.
engine::Routine noteEveryFrame(std::string line) {
  for (;;) {
    // Waiting comes first, so nothing is noted in the frame that starts the routine.
    co_await engine::nextFrame();
    note(line);
  }
}

TEST_F(LifecycleTest, OneStepRunsItsPhasesInOrder) {
  rt.time().setFixedDeltaTime(1.0f / 64);
  rt.installSystem<RecordingSystem>();
  Probe& a = probeOn("A");
  // Keeps A through the scene change in the second step, so its calls can be followed in the
  // third.
  rt.keepAcrossLoads(a.object());
  Probe& b = probeOn("B");
  probeOn("C");
  rt.sceneLoaded().add([](const engine::Scene& s, engine::LoadMode) { note("sceneLoaded " + s.name); });
  // Started in the first step, so the routine's first line appears in the second, between the
  // updates and the late updates.
  a.actions["start"] = [](Probe& self) { self.startRoutine(noteEveryFrame("A.routine")); };
  a.actions["update"] = [&](Probe&) {
    // Counts from 1, so this skips the first step. Without it the removal and the scene request
    // would come in every update.
    if (rt.time().frameCount() != 2) return;
    b.object().destroy();
    // Only a request: the journal shows the scene arriving after rendering and after the removals
    // of this step.
    rt.loadScene("Order");
  };

  // 2/64 holds two fixed steps of 1/64. Each runs all fixedUpdate calls before its physics step,
  // and both finish before the first update.
  rt.step(2.0f / 64);  // two physics steps
  EXPECT_EQ(takeJournal(), (Lines{"A.start",         "B.start",
                                  "C.start",  //
                                  "A.fixedUpdate",   "B.fixedUpdate",
                                  "C.fixedUpdate",   "system.physicsStep",  //
                                  "A.fixedUpdate",   "B.fixedUpdate",
                                  "C.fixedUpdate",   "system.physicsStep",  //
                                  "system.arUpdate", "system.inputEvents",  //
                                  "A.update",        "B.update",
                                  "C.update",  //
                                  "A.lateUpdate",    "B.lateUpdate",
                                  "C.lateUpdate",  //
                                  "system.render"}));

  rt.step(1.0f / 64);  // A removes B and asks for a scene
  // B still gets its fixedUpdate, since A removes it only in the update phase, and is disabled
  // where its own update would have come. C works through the whole step and goes with the old
  // scene. D is awake and enabled before sceneLoaded is raised, but has not started.
  EXPECT_EQ(takeJournal(), (Lines{"A.fixedUpdate", "B.fixedUpdate", "C.fixedUpdate", "system.physicsStep",  //
                                  "system.arUpdate", "system.inputEvents",                                  //
                                  "A.update", "B.onDisable", "C.update",                                    //
                                  "A.routine",                                                              //
                                  "A.lateUpdate", "C.lateUpdate",                                           //
                                  "system.render",                                                          //
                                  "B.onDestroyed",                                                          //
                                  "C.onDisable", "C.onDestroyed",                                           //
                                  "D.awake", "D.onEnable",                                                  //
                                  "sceneLoaded Order"}));

  // With no time passed there is no fixed step, yet the systems' other phases run. D starts before
  // any update, and A, kept from the old scene, does not start again.
  rt.step(0);
  EXPECT_EQ(takeJournal(), (Lines{"D.start", "system.arUpdate", "system.inputEvents", "A.update", "D.update",
                                  "A.routine", "A.lateUpdate", "D.lateUpdate", "system.render"}));
}

// The function is taken by value and so stays alive in the coroutine's frame while it waits.
engine::Routine createAfterAFrame(std::function<void()> create) {
  co_await engine::nextFrame();
  create();
}

TEST_F(LifecycleTest, ObjectsCreatedDuringAStepWaitForTheirFirstFrame) {
  rt.time().setFixedDeltaTime(1.0f / 64);
  // Each place from which game code can create an object is tried in turn, with a fresh maker.
  for (std::string where : {"start", "fixedUpdate", "update", "lateUpdate", "routine"}) {
    SCOPED_TRACE(where);
    Probe& maker = probeOn("Maker");
    bool made = false;
    // Most of these places come up more than once, fixedUpdate even twice in one step, so the flag
    // keeps it to one newborn.
    auto make = [&] {
      if (made) return;
      made = true;
      rt.createObject("Newborn").addComponent<Probe>();
    };
    if (where == "routine")
      maker.startRoutine(createAfterAFrame(make));
    else
      maker.actions[where] = [&](Probe&) { make(); };

    // Long enough for two fixed steps: an object made in the first fixedUpdate would be caught by
    // the second if it did not have to wait.
    rt.step(2.0f / 64);
    ASSERT_TRUE(made);
    EXPECT_EQ(only(takeJournal(), {"Newborn."}), (Lines{"Newborn.awake", "Newborn.onEnable"}));
    rt.step(2.0f / 64);
    // The next step treats the newborn like any other object, with start ahead of both fixed
    // steps.
    EXPECT_EQ(only(takeJournal(), {"Newborn."}), (Lines{"Newborn.start", "Newborn.fixedUpdate", "Newborn.fixedUpdate",
                                                        "Newborn.update", "Newborn.lateUpdate"}));
    // The maker must be gone before the next round, because its action refers to variables of this
    // loop body.
    for (const auto& o : rt.objects()) o->destroy();
    rt.step(0);
  }
}

}  // namespace
}  // namespace enginetest
