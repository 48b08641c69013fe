// Timed routines and time.
#include <set>
#include <stdexcept>

#include "EngineTestSupport.h"

namespace enginetest {
namespace {

using engine::SceneObject;
using Lines = std::vector<std::string>;
using RoutineTest = EngineTest;
using TimeTest = EngineTest;

// Starts small coroutines on Probe components, steps a runtime by hand with chosen frame times,
// and checks when waits end, what ends a routine and how pausing splits game time from real time.
// The coroutines report through journal lines or through references to the test's locals, so those
// locals must outlive them. Taking the journal empties it, which keeps one check from seeing the
// lines of an earlier one. The later tests leave routines aside and count physics steps against
// the frame times fed in.
engine::Routine waitThenRecord(engine::WaitAwaiter wait, engine::Runtime& rt, std::int64_t& resumedAt) {
  note("waiting");
  co_await wait;
  resumedAt = rt.time().frameCount();
}

TEST_F(RoutineTest, WaitsCountGameTimeRealTimeOrFrames) {
  struct Case {
    const char* name;
    engine::WaitAwaiter wait;
    // Frames of this case, counted from 1, that are stepped while paused.
    std::set<int> pausedFrames;
    std::int64_t resumesAt;  // frame; each frame is a quarter second
  };
  // A wait of 0.5 s needs two quarter-second frames. With frames 1 to 3 paused, game time moves
  // only in frames 4 and 5, so it ends at 5, while the real-time wait ends at 2 regardless.
  const Case cases[] = {
      {"next frame", engine::nextFrame(), {}, 1},
      {"next frame while paused", engine::nextFrame(), {1, 2, 3}, 1},
      {"zero seconds: never in the same step", engine::waitSeconds(0), {}, 1},
      {"game seconds", engine::waitSeconds(0.5f), {}, 2},
      {"game seconds stand still while paused", engine::waitSeconds(0.5f), {1, 2, 3}, 5},
      {"real seconds run on while paused", engine::waitRealSeconds(0.5f), {1, 2, 3}, 2},
      {"real seconds", engine::waitRealSeconds(1.0f), {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe& owner = probeOn("Owner");
    // Stays -1 if the routine never resumes, so the comparison below then fails.
    std::int64_t resumedAt = -1;
    // The runtime is shared by the cases and its frame count keeps growing, so resumption is
    // measured from here.
    const std::int64_t base = rt.time().frameCount();
    owner.startRoutine(waitThenRecord(c.wait, rt, resumedAt));
    // It ran at once up to its first wait.
    EXPECT_EQ(takeJournal(), (Lines{"waiting"}));
    // The latest expected resumption is frame 5, so six frames cover every case.
    for (int frame = 1; frame <= 6; ++frame) {
      rt.time().setPaused(c.pausedFrames.count(frame) > 0);
      rt.step(0.25f);
    }
    rt.time().setPaused(false);
    EXPECT_EQ(resumedAt - base, c.resumesAt);
    // The routine refers to this pass's resumedAt, so its owner must be gone before that variable
    // is.
    owner.object().destroy();
    rt.step(0);
  }
}

// The text is taken by value because it must live in the coroutine's own frame: the caller's
// temporary is gone by the time the wait ends.
engine::Routine recordAfter(float seconds, std::string line) {
  co_await engine::waitSeconds(seconds);
  note(line);
}

TEST_F(RoutineTest, ARoutineEndsWhenItsOwnerIsHiddenOrRemoved) {
  struct Case {
    const char* name;
    std::function<void(Probe& owner)> act;
    bool resumes;
  };
  const Case cases[] = {
      {"nothing happens", [](Probe&) {}, true},
      {"owner disabled: routines keep running", [](Probe& p) { p.setEnabled(false); }, true},
      {"owner hidden and shown again",
       [](Probe& p) {
         // Hiding ends the routine for good; showing the object again in the same frame does not
         // bring it back.
         p.object().setActive(false);
         p.object().setActive(true);
       },
       false},
      {"parent hidden", [](Probe& p) { p.object().parent()->setActive(false); }, false},
      {"moved under a hidden object",
       [this](Probe& p) {
         // The owner's own active flag is never touched here. It becomes hidden only through its
         // new parent, and that has to end the routine as well.
         SceneObject& shelf = rt.createObject("Shelf", p.object().parent());
         shelf.setActive(false);
         p.object().setParent(&shelf);
       },
       false},
      {"owner component removed", [](Probe& p) { p.destroy(); }, false},
      {"owner object removed", [](Probe& p) { p.object().destroy(); }, false},
      {"parent removed", [](Probe& p) { p.object().parent()->destroy(); }, false},
      {"stopped", [](Probe& p) { p.stopAllRoutines(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& parent = rt.createObject("Parent");
    Probe& owner = probeOn("Owner", &parent);
    owner.startRoutine(recordAfter(0.5f, "resumed"));
    rt.step(0.25f);
    // The act comes halfway through the wait, at 0.25 of 0.5 s. The next step would complete the
    // wait, and the one after it is spare, to catch a late resumption.
    c.act(owner);
    rt.step(0.25f);
    rt.step(0.25f);
    EXPECT_EQ(only(takeJournal(), {"resumed"}), c.resumes ? Lines{"resumed"} : Lines{});
    for (const auto& o : rt.objects()) o->destroy();
    rt.step(0);
    // Drops the lines written by the clean-up itself, so the next case starts with an empty
    // journal.
    takeJournal();
  }
}

// The removal happens while this coroutine is running, so its frame has to stay valid up to the
// next co_await. That wait is where it ends, and the last note must never be written.
engine::Routine removeOwnObject(Probe& self, float after) {
  co_await engine::waitSeconds(after);
  note("removing");
  self.object().destroy();
  co_await engine::nextFrame();
  note("after removal");
}

TEST_F(RoutineTest, ARoutineThatRemovesItsObjectEndsItAndItsOtherRoutines) {
  Probe& zombie = probeOn("Zombie");
  zombie.startRoutine(removeOwnObject(zombie, 0.25f));
  // Due at 0.5 s, one frame after the object is removed at 0.25 s, so it must never write its
  // line.
  zombie.startRoutine(recordAfter(0.5f, "second routine"));
  for (int i = 0; i < 4; ++i) rt.step(0.25f);
  EXPECT_EQ(only(takeJournal(), {"removing", "after", "second", "Zombie.on"}),
            (Lines{"removing", "Zombie.onDisable", "Zombie.onDestroyed"}));
  EXPECT_TRUE(rt.objects().empty());
}

// Covers both places an exception can surface: inside startRoutine, before the first wait, or
// inside a later step, when the routine is resumed.
engine::Routine failing(bool atOnce) {
  if (atOnce) throw std::runtime_error("failed at once");
  co_await engine::nextFrame();
  throw std::runtime_error("failed later");
}

// Never returns by itself, so the counter must stay alive for as long as the routine can be
// resumed.
engine::Routine counting(int& count) {
  for (;;) {
    co_await engine::nextFrame();
    ++count;
  }
}

TEST_F(RoutineTest, AnExceptionInARoutineIsLoggedAndEndsOnlyThatRoutine) {
  Probe& faulty = probeOn("Faulty");
  Probe& steady = probeOn("Steady");
  int faultyCount = 0, steadyCount = 0;
  faulty.startRoutine(failing(true));
  faulty.startRoutine(failing(false));
  faulty.startRoutine(counting(faultyCount));
  steady.startRoutine(counting(steadyCount));
  // The first failure is logged before any step and does not reach the caller of startRoutine;
  // otherwise the lines after it would not run.
  EXPECT_EQ(rt.log().lines(), (Lines{"Probe routine on 'Faulty': failed at once"}));
  // Waiting for the next frame needs a step but no elapsed time, so steps of zero length are
  // enough.
  for (int i = 0; i < 3; ++i) rt.step(0);
  EXPECT_EQ(rt.log().lines(),
            (Lines{"Probe routine on 'Faulty': failed at once", "Probe routine on 'Faulty': failed later"}));
  EXPECT_EQ(faultyCount, 3);
  EXPECT_EQ(steadyCount, 3);
  // The failures end neither the component nor its per-frame calls: one lateUpdate for each of the
  // three steps.
  EXPECT_EQ(only(takeJournal(), {"Faulty.lateUpdate"}).size(), 3u);
}

TEST_F(RoutineTest, RoutinesOfAHiddenObjectDoNotStart) {
  Probe& owner = probeOn("Owner");
  owner.object().setActive(false);
  std::int64_t resumedAt = -1;
  owner.startRoutine(waitThenRecord(engine::nextFrame(), rt, resumedAt));
  owner.object().setActive(true);
  rt.step(0);
  // Not even the part before the first wait runs, and showing the object afterwards does not start
  // the routine late.
  EXPECT_EQ(only(takeJournal(), {"waiting"}), Lines{});
  EXPECT_EQ(resumedAt, -1);
}

TEST_F(TimeTest, PauseStopsGameTimeAndPhysicsWhileRealTimeAndFramesGoOn) {
  // A power of two is exact in binary floating point, so the sums below can be compared for
  // equality.
  constexpr float kFixed = 1.0f / 64;
  rt.time().setFixedDeltaTime(kFixed);
  Probe& clock = probeOn("Clock");
  int physicsSteps = 0;
  std::vector<float> frameDeltas;
  clock.actions["fixedUpdate"] = [&](Probe& p) {
    ++physicsSteps;
    EXPECT_EQ(p.time().deltaTime(), kFixed);
  };
  clock.actions["update"] = [&](Probe& p) { frameDeltas.push_back(p.time().deltaTime()); };

  engine::Time& t = rt.time();
  rt.step(2 * kFixed);
  EXPECT_EQ(t.time(), 2 * kFixed);
  EXPECT_EQ(t.realtime(), 2 * kFixed);
  EXPECT_EQ(physicsSteps, 2);

  t.setPaused(true);
  // Two paused frames add 4 fixed steps to real time, from 2 to 6, while game time stays at 2.
  rt.step(2 * kFixed);
  rt.step(2 * kFixed);
  EXPECT_EQ(t.time(), 2 * kFixed);
  EXPECT_EQ(t.deltaTime(), 0.0f);
  EXPECT_EQ(t.unscaledDeltaTime(), 2 * kFixed);
  EXPECT_EQ(t.realtime(), 6 * kFixed);
  EXPECT_EQ(t.frameCount(), 3);
  EXPECT_EQ(physicsSteps, 2);

  t.setPaused(false);
  rt.step(kFixed);
  EXPECT_EQ(t.time(), 3 * kFixed);
  EXPECT_EQ(t.frameCount(), 4);
  EXPECT_EQ(physicsSteps, 3);
  // Per-frame calls run while paused, with a frame time of zero.
  EXPECT_EQ(frameDeltas, (std::vector<float>{2 * kFixed, 0, 0, kFixed}));
}

TEST_F(TimeTest, PhysicsStepsFollowTheAccumulatedGameTime) {
  constexpr float kFixed = 1.0f / 64;
  struct Frame {
    float time;
    bool paused;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    std::vector<int> stepsPerFrame;
  };
  // At one and a half steps per frame, the first frame runs 1 and keeps a half, the second has 2.0
  // and runs 2, and the third starts from nothing and runs 1. A paused frame adds nothing to the
  // remainder.
  const Case cases[] = {
      {"half a step per frame",
       {{kFixed / 2, false}, {kFixed / 2, false}, {kFixed / 2, false}, {kFixed / 2, false}},
       {0, 1, 0, 1}},
      {"a step and a half per frame",
       {{1.5f * kFixed, false}, {1.5f * kFixed, false}, {1.5f * kFixed, false}},
       {1, 2, 1}},
      {"several steps in one frame", {{4 * kFixed, false}}, {4}},
      {"the remainder waits out a pause", {{kFixed / 2, false}, {4 * kFixed, true}, {kFixed / 2, false}}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the runtime so that it is destroyed after it, and the directory outlasts its
    // user.
    const testsupport::TempDir data;
    // Each case gets a new runtime, so no remainder of game time carries over from the case
    // before.
    engine::Runtime local(engine::RuntimeOptions{.assetsDir = WR_ENGINE_TEST_DATA, .persistentDataDir = data.path()});
    local.time().setFixedDeltaTime(kFixed);
    int steps = 0;
    local.createObject("Body").addComponent<Probe>().actions["fixedUpdate"] = [&](Probe&) { ++steps; };
    std::vector<int> perFrame;
    for (const Frame& f : c.frames) {
      local.time().setPaused(f.paused);
      const int before = steps;
      local.step(f.time);
      perFrame.push_back(steps - before);
    }
    EXPECT_EQ(perFrame, c.stepsPerFrame);
  }
}

}  // namespace
}  // namespace enginetest
