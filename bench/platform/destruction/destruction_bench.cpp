// The physics step time of the hardest shipped level while it breaks apart: the level template
// (its houses, sheds, fences, zombies and figures) under the game's gravity, in a round, with the
// car collider driven through the zombies, a house and the barrels, which explode, until the
// pieces have settled. The same play runs five times (it is deterministic); each step's time is
// the fastest of its five plays, so that the machine's other work does not count.
// Targets: median physics step at most 1 ms, worst step at most 4 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AllComponents.h"
#include "core/SoGameStateManager.h"
#include "gameplay/Explosive.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/Target.h"
#include "platform/destruction/Destruction.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "support/GameScreen.h"
#include "tracking/StationaryState.h"

namespace {

using engine::Vec3;
using Clock = std::chrono::steady_clock;

constexpr const char* kLevel = "Level03";
constexpr float kStep = 0.02f;
constexpr int kSteps = 500;    // ten seconds
constexpr float kSpeed = 150;  // the car, centimetres a second
constexpr int kPlays = 5;

// Installed on both sides of the physics world, whose step runs between their hooks.
struct Mark {
  Clock::time_point wall;
  double cpuMs = 0;  // the thread's own time: what the machine's other work cannot add to
};

template <int Side>
struct StepClock : engine::System {
  StepClock(engine::Runtime&, Mark* mark) : m_mark(mark) {}
  void physicsStep(float) override {
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    *m_mark = {Clock::now(), cpu.tv_sec * 1e3 + cpu.tv_nsec * 1e-6};
  }
  Mark* m_mark;
};

// Where the car drives: each zombie until it falls, then a house, the barrels and a shed.
struct Waypoint {
  std::string zombie;
  Vec3 to{};
};
const std::vector<Waypoint> kPath = {{"Zombie1"},      {"Zombie2"},       {"Zombie3"},        {"", {45, 0, 8}},
                                     {"", {84, 0, 2}}, {"", {90, 0, -4}}, {"", {85, 0, -20}}, {"", {-10, 0, -30}}};

struct Play {
  std::vector<double> physicsMs, physicsCpuMs, gameMs;
  int chunks = 0, brokenLinks = 0, fallen = 0, blasts = 0;
  float integrity = 0;  // the mean of the broken structures at the end
  std::vector<std::string> problems;
};

Play play() {
  Mark before, after;
  engine::Runtime rt(
      engine::RuntimeOptions{.assetsDir = WRECKROOM_ASSETS_DIR,
                             .persistentDataDir = std::filesystem::temp_directory_path() / "bench_destruction"});
  rt.installSystem<StepClock<0>>(&before);
  wreckroom::installSystems(rt);
  rt.installSystem<StepClock<1>>(&after);
  testsupport::buildGameScreen(rt);
  rt.instantiate(rt.templateNamed(kLevel));
  auto& store = rt.assets().load<wreckroom::SoGameStateManager>(wreckroom::kGameStateManagerAsset);
  engine::SceneObject* zone = rt.findWithTag("Startposition");
  engine::SceneObject& car =
      rt.instantiate(rt.templateNamed("ToyCarCollider"), zone->transform().position(), engine::Quat::identity());
  car.getComponent<wreckroom::StationaryState>()->IsCarStopped = false;
  store.UpdateGameState(wreckroom::GameState::round);
  const int barrels = static_cast<int>(rt.findObjectsOfType<wreckroom::prop_explosive>().size());
  auto* win = rt.findObjectOfType<wreckroom::GameModeDestroy>();
  const int zombies = win->CountTargetList();

  auto& body = *car.getComponent<physics::Rigidbody>();
  std::size_t leg = 0;
  Play out;
  for (int i = 0; i < kSteps; ++i) {
    if (leg < kPath.size()) {
      const Waypoint& w = kPath[leg];
      engine::SceneObject* zombie = w.zombie.empty() ? nullptr : rt.find(w.zombie);
      auto* target = zombie ? zombie->getComponent<wreckroom::Target>() : nullptr;
      Vec3 to = target ? target->transform().position() : w.to;
      to.y = 0;
      const bool reached = w.zombie.empty() ? car.transform().position() == to : !target || target->hasBeenActivated;
      if (reached)
        ++leg;
      else
        body.movePosition(engine::moveTowards(car.transform().position(), to, kSpeed * kStep));
    }
    const auto start = Clock::now();
    rt.step(kStep);
    out.gameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    out.physicsMs.push_back(std::chrono::duration<double, std::milli>(after.wall - before.wall).count());
    out.physicsCpuMs.push_back(after.cpuMs - before.cpuMs);
  }
  out.blasts = barrels - static_cast<int>(rt.findObjectsOfType<wreckroom::prop_explosive>().size());
  int broken = 0;
  for (const destruction::Connectivity* c : rt.findObjectsOfType<destruction::Connectivity>()) {
    out.chunks += c->chunkCount();
    out.brokenLinks += c->brokenLinkCount();
    out.integrity += c->integrity();
    ++broken;
  }
  if (broken) out.integrity /= static_cast<float>(broken);
  out.fallen = zombies - win->CountTargetList();
  out.problems = rt.log().lines(engine::LogKind::Error);
  for (const std::string& w : rt.log().lines(engine::LogKind::Warning)) out.problems.push_back(w);
  return out;
}

struct Figures {
  double median = 0, worst = 0;
};

Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main() {
  wreckroom::registerAllComponents();
  std::vector<double> physics(kSteps, 1e30), physicsCpu(kSteps, 1e30), game(kSteps, 1e30);
  Play run;
  for (int p = 0; p < kPlays; ++p) {
    run = play();
    for (int i = 0; i < kSteps; ++i) {
      physics[i] = std::min(physics[i], run.physicsMs[i]);
      physicsCpu[i] = std::min(physicsCpu[i], run.physicsCpuMs[i]);
      game[i] = std::min(game[i], run.gameMs[i]);
    }
  }
  for (const std::string& line : run.problems) std::printf("  log: %s\n", line.c_str());
  const Figures step = figures(physics), whole = figures(game);
  std::printf("bench_destruction: %s, %d steps of %.2f s; the car hit %d zombies, %d barrels blew up\n", kLevel, kSteps,
              kStep, run.fallen, run.blasts);
  std::printf("  at the end: %d chunks in the broken structures, %d links broken, mean integrity %.1f %%\n", run.chunks,
              run.brokenLinks, run.integrity);
  const auto worstStep = std::max_element(physics.begin(), physics.end()) - physics.begin();
  std::printf("  physics step median %.3f ms (target <= 1 ms) %s, worst %.3f ms (target <= 4 ms) %s, at %.2f s\n",
              step.median, step.median <= 1 ? "ok" : "MISSED", step.worst, step.worst <= 4 ? "ok" : "MISSED",
              static_cast<double>(worstStep) * kStep);
  const Figures cpu = figures(physicsCpu);
  std::printf("  physics step in the thread's CPU time: median %.3f ms, worst %.3f ms\n", cpu.median, cpu.worst);
  std::printf("  whole game step median %.3f ms, worst %.3f ms\n", whole.median, whole.worst);
  // Before the car reaches anything, and once the pieces have come to rest: what a level costs idle.
  const auto medianOf = [](auto from, auto to) { return figures(std::vector<double>(from, to)).median; };
  std::printf("  physics step before the first hit: median %.3f ms; the last 2 s, at rest: median %.3f ms\n",
              medianOf(physics.begin(), physics.begin() + 20), medianOf(physics.end() - 100, physics.end()));
  return 0;
}
