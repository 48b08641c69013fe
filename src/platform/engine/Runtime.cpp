/*
 * Drives the scene one step at a time and manages the life of its objects, components and
 * routines. A step advances the clocks and input, runs the hooks in a fixed order, and ends with
 * removals and then scene loads. Removal has two stages: destroy() marks, stops routines and
 * disables at once, while carryOutRemovals() calls onDestroyed and frees the memory, so pointers
 * held by a running phase stay valid. New components wake at once, or at the end of the outermost
 * build.
 */
#include "platform/engine/Runtime.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "platform/engine/SceneData.h"
#include "platform/engine/Types.h"

namespace engine {

void Runtime::endBuild() {
  // Inner builds only count down. The outermost one wakes all the collected components before it
  // enables the first, so onEnable can rely on its neighbours having had awake.
  if (--m_buildDepth > 0) return;
  // Every object of the tree exists and has its fields: now awake, then enable.
  std::vector<Component*> pending = std::exchange(m_pendingAwake, {});
  for (Component* c : pending) {
    // An awake earlier in this loop may have removed this component; it is still in memory, but
    // gets no awake.
    if (c->m_destroyed || c->m_awoken) continue;
    c->m_awoken = true;
    callHook(*c, "awake", &Component::awake);
  }
  for (Component* c : pending) refreshLive(*c);
}

Runtime::Runtime(RuntimeOptions options)
    : m_options(std::move(options)),
      m_files(m_options.assetsDir, m_options.persistentDataDir, m_options.platform),
      m_assets(*this),
      m_random(std::random_device{}()),
      m_sceneData(std::make_unique<SceneData>(*this)) {}

// Destroying a root takes its whole tree along. The size is read again each round because an
// onDisable hook may create objects.
Runtime::~Runtime() {
  // Tear everything down with the usual calls so components can let go of what they hold.
  for (std::size_t i = 0; i < m_objects.size(); ++i)
    if (!m_objects[i]->m_parent) destroy(*m_objects[i]);
  carryOutRemovals();
  m_routines.clear();
}

// ---- the step ----

void Runtime::step(float frameTime) {
  // A negative time counts as zero, so the clocks never run backwards.
  if (frameTime < 0) frameTime = 0;
  m_time.m_realtime += frameTime;
  m_time.m_unscaledDeltaTime = frameTime;
  // Pausing zeroes the game delta only: game time and physics stand still while real time and the
  // unscaled delta go on.
  m_time.m_deltaTime = m_time.m_paused ? 0 : frameTime;
  m_time.m_time += m_time.m_deltaTime;
  ++m_time.m_frameCount;
  m_input.beginFrame();

  // 1. first-frame calls
  for (std::size_t i = 0, n = m_components.size(); i < n; ++i) {
    Component* c = m_components[i];
    if (!c->receivesCalls() || c->m_started) continue;
    // Set before the call, so start is not repeated in a later step even if it throws.
    c->m_started = true;
    callHook(*c, "start", &Component::start);
  }
  physicsSteps();                                  // 2.
  forEachSystem(&System::arUpdate);                // 3.
  forEachSystem(&System::inputEvents);             // 4.
  runPhase("update", &Component::update);          // 5.
  runRoutines();                                   // 6.
  runPhase("lateUpdate", &Component::lateUpdate);  // 7.
  forEachSystem(&System::render);                  // 8.
  // Freeing waits until all phases are over, because they walk the component list by index and
  // hold plain pointers into it.
  carryOutRemovals();                              // 9.
  carryOutSceneLoad();
  m_input.endFrame();
}

void Runtime::physicsSteps() {
  // At most a third of a second of physics per frame, as a stalled frame must not snowball.
  m_time.m_physicsAccumulator += std::min(m_time.m_deltaTime, 1.0f / 3.0f);
  const float dt = m_time.m_fixedDeltaTime;
  // What is left over carries into later frames: with dt 0.02 and an empty accumulator, a frame of
  // 0.05 runs two steps and leaves 0.01. The small margin keeps rounding from delaying a step that
  // is due, and the test on dt prevents an endless loop at zero.
  while (dt > 0 && m_time.m_physicsAccumulator >= dt - 1e-6f) {
    m_time.m_physicsAccumulator -= dt;
    m_time.m_inPhysicsStep = true;
    runPhase("fixedUpdate", &Component::fixedUpdate);
    // By index: game code may install a system during the step.
    for (std::size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->physicsStep(dt);
    m_time.m_inPhysicsStep = false;
  }
}

void Runtime::forEachSystem(void (System::*hook)()) {
  // By index: game code may install a system during the step.
  for (std::size_t i = 0; i < m_systems.size(); ++i) (m_systems[i].get()->*hook)();
}

void Runtime::runPhase(const char* hook, void (Component::*fn)()) {
  // Components created during the phase wait for their first frame.
  for (std::size_t i = 0, n = m_components.size(); i < n; ++i) {
    // A hook that destroys something only marks it, so the indices below n stay valid for the
    // whole phase.
    Component* c = m_components[i];
    if (c->receivesCalls() && c->m_started) callHook(*c, hook, fn);
  }
}

void Runtime::callHook(Component& c, const char* hook, void (Component::*fn)()) {
  guarded([&] { return c.typeName() + "." + hook + " on '" + c.object().name() + "'"; }, [&] { (c.*fn)(); });
}

void Runtime::sendTrigger(TriggerPhase phase, SceneObject& target, Component& other) {
  // Indexed by the numeric value of TriggerPhase, so the order here must follow that enum.
  static constexpr const char* names[] = {"onTriggerEnter", "onTriggerStay", "onTriggerExit"};
  const auto& comps = target.components();
  // The size is read each round because a handler may add a component to the target while this
  // runs.
  for (std::size_t i = 0; i < comps.size(); ++i) {
    Component& c = *comps[i];
    if (!c.receivesCalls()) continue;
    guarded([&] { return c.typeName() + "." + names[static_cast<int>(phase)] + " on '" + target.name() + "'"; },
            [&] {
              switch (phase) {
                case TriggerPhase::Enter:
                  c.onTriggerEnter(other);
                  break;
                case TriggerPhase::Stay:
                  c.onTriggerStay(other);
                  break;
                case TriggerPhase::Exit:
                  c.onTriggerExit(other);
                  break;
              }
            });
  }
}

// ---- lifecycle ----

void Runtime::attached(Component& c) {
  m_components.push_back(&c);
  // During a build awake waits for endBuild(), when the whole tree exists. Otherwise awake, and
  // onEnable if it applies, run before this returns.
  if (m_buildDepth > 0) {
    m_pendingAwake.push_back(&c);
    return;
  }
  c.m_awoken = true;
  callHook(c, "awake", &Component::awake);
  refreshLive(c);
}

void Runtime::refreshLive(Component& c) {
  // The hooks fire only when this combined state changes, so a call after which nothing differs
  // does nothing. A removed component can never become live again.
  bool shouldBeLive = c.m_awoken && !c.m_destroyed && c.m_enabled && c.m_object->activeInHierarchy();
  if (shouldBeLive == c.m_live) return;
  // Recorded before the hook runs, so a hook that leads back here is compared with the new state
  // and does not fire twice.
  c.m_live = shouldBeLive;
  if (shouldBeLive)
    callHook(c, "onEnable", &Component::onEnable);
  else
    callHook(c, "onDisable", &Component::onDisable);
}

void Runtime::refreshLiveTree(SceneObject& o) {
  for (std::size_t i = 0; i < o.m_components.size(); ++i) refreshLive(*o.m_components[i]);
  for (std::size_t i = 0; i < o.m_children.size(); ++i) refreshLiveTree(*o.m_children[i]);
}

// ---- routines ----
// Routines are only marked as stopped while anything may be running; the list is pruned in the
// routine phase, never while a routine's own frame is executing.

void Runtime::startRoutine(Component& owner, Routine routine) {
  // A fresh routine is suspended at its very start and so is not done; an empty or finished one is
  // dropped here.
  if (routine.done()) return;
  if (!owner.isAlive() || !owner.object().activeInHierarchy()) return;
  // Held through a pointer so that `ref` survives the list growing when the routine's first run
  // starts further routines. The life token lets later checks avoid touching an owner that has
  // been freed.
  auto r = std::make_unique<RunningRoutine>(RunningRoutine{&owner, owner.lifeToken(), std::move(routine), false});
  RunningRoutine& ref = *r;
  m_routines.push_back(std::move(r));
  if (!resumeRoutine(ref)) ref.stopped = true;
}

bool Runtime::resumeRoutine(RunningRoutine& r) {
  Routine::Handle h = r.routine.handle();
  h.resume();  // the routine's promise catches whatever its body throws
  // Checked before done(): a routine that threw is also done, and its error would otherwise go
  // unlogged.
  if (h.promise().error) {
    m_log.failure(r.owner->typeName() + " routine on '" + r.owner->object().name() + "'", h.promise().error);
    return false;
  }
  if (h.done()) return false;
  WaitCondition& w = h.promise().wait;
  // The wait counts from the clock at the moment of suspension: half a second asked for at game
  // time 2.0 falls due at 2.5.
  w.frame = m_time.m_frameCount;
  if (w.kind == WaitCondition::Kind::GameSeconds) w.until = m_time.m_time + w.seconds;
  if (w.kind == WaitCondition::Kind::RealSeconds) w.until = m_time.m_realtime + w.seconds;
  return true;
}

bool Runtime::routineDue(const RunningRoutine& r) const {
  const WaitCondition& w = r.routine.handle().promise().wait;
  // The frame was noted at suspension, so this also delays a wait of zero seconds to the next
  // step.
  if (w.frame >= m_time.m_frameCount) return false;  // never twice in one step
  switch (w.kind) {
    case WaitCondition::Kind::GameSeconds:
      return m_time.m_time >= w.until - 1e-6f;
    case WaitCondition::Kind::RealSeconds:
      return m_time.m_realtime >= w.until - 1e-6f;
    default:
      return true;
  }
}

void Runtime::runRoutines() {
  // Routines started during this loop have already run to their first wait, so they take their
  // turn from the next step on.
  for (std::size_t i = 0, n = m_routines.size(); i < n; ++i) {
    RunningRoutine& r = *m_routines[i];
    if (r.stopped) continue;
    // The token is tested first because `owner` may no longer be valid once it is dead. A hidden
    // owner ends the routine for good; showing it again does not resume it.
    if (!r.ownerLife->alive || !r.owner->object().activeInHierarchy()) {
      r.stopped = true;
      continue;
    }
    if (routineDue(r) && !resumeRoutine(r)) r.stopped = true;
  }
  std::erase_if(m_routines, [](const auto& r) { return r->stopped; });
}

void Runtime::stopRoutines(const Component& owner) {
  for (auto& r : m_routines)
    if (r->owner == &owner) r->stopped = true;
}

void Runtime::stopRoutinesInTree(const SceneObject& o) {
  for (auto& r : m_routines) {
    if (r->stopped || !r->ownerLife->alive) continue;
    // Climbs from the owner to the root; meeting `o` on the way, or at the owner itself, means the
    // routine belongs to the tree.
    for (const SceneObject* p = &r->owner->object(); p; p = p->parent())
      if (p == &o) r->stopped = true;
  }
}

// ---- objects ----

SceneObject& Runtime::createObject(std::string name, SceneObject* parent) {
  auto owned = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& o = *owned;
  // A child joins its parent's scene, which need not be the active one.
  o.m_scene = parent ? parent->m_scene : m_activeScene;
  m_objects.push_back(std::move(owned));
  if (parent) o.setParent(parent, false);
  return o;
}

void Runtime::markRemoved(SceneObject& o) {
  o.m_destroyed = true;
  o.markDead();
  for (auto& c : o.m_components) {
    c->m_destroyed = true;
    c->markDead();
  }
  for (SceneObject* child : o.m_children) markRemoved(*child);
  m_removalsPending = true;
}

// The disabled call comes at the removal request, so that what a component unsubscribes there
// is never called again, not even later in the same step.
void Runtime::disableRemoved(Component& c) {
  if (!c.m_live) return;
  // Cleared before the call so that onDisable runs once; components that were not live get none.
  c.m_live = false;
  callHook(c, "onDisable", &Component::onDisable);
}

void Runtime::disableRemovedTree(SceneObject& o) {
  for (std::size_t i = 0; i < o.m_components.size(); ++i) disableRemoved(*o.m_components[i]);
  for (std::size_t i = 0; i < o.m_children.size(); ++i) disableRemovedTree(*o.m_children[i]);
}

void Runtime::destroy(SceneObject& object) {
  if (object.m_destroyed) return;
  // Must come before markRemoved(), because stopRoutinesInTree() passes over owners whose token is
  // already dead. The whole tree is then marked before the first onDisable, so references to any
  // part of it already read as none in those hooks.
  stopRoutinesInTree(object);
  markRemoved(object);
  disableRemovedTree(object);
}

void Runtime::destroy(Component& component) {
  if (component.m_destroyed) return;
  stopRoutines(component);
  component.m_destroyed = true;
  component.markDead();
  m_removalsPending = true;
  disableRemoved(component);
}

void Runtime::keepAcrossLoads(SceneObject& object) {
  if (object.m_parent) throw EngineError("only root objects can be kept across loads: '" + object.name() + "'");
  std::vector<SceneObject*> stack{&object};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // The scene loader spares roots carrying this name. Descendants get it too, since
    // createObject() copies the scene from the parent.
    o->m_scene = kKeptSceneName;
    stack.insert(stack.end(), o->m_children.begin(), o->m_children.end());
  }
}

void Runtime::teardown(SceneObject& o) {
  // Children hear of their end before their parent does, and nothing is freed until the hooks of
  // this pass have run. A component that never had awake gets no onDestroyed.
  for (SceneObject* child : o.m_children) teardown(*child);
  for (auto& c : o.m_components)
    if (c->m_awoken) callHook(*c, "onDestroyed", &Component::onDestroyed);
}

void Runtime::carryOutRemovals() {
  // Teardown hooks may request further removals; repeat until none is left.
  // Only what was torn down in a pass is freed in it.
  while (m_removalsPending) {
    // Cleared first, so a destroy() made by a hook below sets it again and brings another pass.
    m_removalsPending = false;
    std::vector<SceneObject*> roots;
    std::unordered_set<const SceneObject*> doomed;
    for (auto& o : m_objects) {
      if (!o->m_destroyed) continue;
      doomed.insert(o.get());
      // Only the top of each removed tree is collected, as teardown() reaches the rest; collecting
      // a child as well would tear it down twice.
      if (!o->m_parent || !o->m_parent->m_destroyed) roots.push_back(o.get());
    }
    for (SceneObject* r : roots) teardown(*r);
    // Removed components of objects that stay.
    std::vector<Component*> lone;
    for (Component* c : m_components)
      if (c->m_destroyed && !c->m_object->m_destroyed) lone.push_back(c);
    for (Component* c : lone)
      if (c->m_awoken) callHook(*c, "onDestroyed", &Component::onDestroyed);
    // Routine frames go while their owners still exist, because destroying a frame runs the
    // destructors of its locals, which may refer to the owner.
    std::erase_if(m_routines, [](const auto& r) { return r->stopped || !r->ownerLife->alive; });
    const std::unordered_set<const Component*> gone(lone.begin(), lone.end());
    // Reads c->m_object, so it has to run before the components and objects are freed below.
    std::erase_if(m_components, [&](Component* c) { return gone.count(c) || doomed.count(c->m_object); });
    for (SceneObject* r : roots)
      if (r->m_parent) std::erase(r->m_parent->m_children, r);
    for (Component* c : lone) {
      auto& list = c->m_object->m_components;
      std::erase_if(list, [c](const std::unique_ptr<Component>& x) { return x.get() == c; });
    }
    std::erase_if(m_objects, [&](const std::unique_ptr<SceneObject>& o) { return doomed.count(o.get()) > 0; });
  }
}

// ---- scenes ----

void Runtime::loadScene(std::string name, LoadMode mode) { m_pendingLoads.push_back({std::move(name), mode}); }

bool Runtime::isSceneLoaded(std::string_view name) const {
  return std::find(m_loadedScenes.begin(), m_loadedScenes.end(), name) != m_loadedScenes.end();
}

void Runtime::carryOutSceneLoad() {
  // Loads run in the order requested, and one requested by a hook or handler during this loop is
  // carried out in it too.
  while (!m_pendingLoads.empty()) {
    PendingLoad load = m_pendingLoads.front();
    m_pendingLoads.erase(m_pendingLoads.begin());
    const auto path = m_options.assetsDir / "scenes" / (load.name + ".json");
    const auto failed = [&](const std::exception& e) {
      m_log.error("Scene '" + load.name + "' could not be loaded: " + e.what());
    };
    Json data;
    try {
      // Read before anything is torn down, so an unreadable file leaves the current scene in
      // place.
      data = SceneData::readFile(path);
    } catch (const std::exception& e) {
      failed(e);
      continue;
    }
    if (load.mode == LoadMode::Single) {
      for (std::size_t i = 0; i < m_objects.size(); ++i) {
        SceneObject& o = *m_objects[i];
        if (!o.m_parent && o.m_scene != kKeptSceneName) destroy(o);
      }
      // The old scene is fully gone, onDestroyed included, before the first new object is built.
      carryOutRemovals();
      m_loadedScenes.clear();
      m_activeScene = load.name;
    }
    std::string previousActive = m_activeScene;
    m_activeScene = load.name;  // new objects belong to the scene being built
    bool built = true;
    try {
      m_sceneData->buildScene(data, path.string());
    } catch (const std::exception& e) {
      failed(e);
      built = false;
    }
    // Done even when the build failed, so an additive load never changes which scene is active.
    if (load.mode == LoadMode::Additive) m_activeScene = previousActive;
    if (!built) continue;  // a scene that failed is neither listed nor announced
    // Listed before the announcement, so a handler that asks isSceneLoaded() gets true.
    m_loadedScenes.push_back(load.name);
    Scene scene{load.name};
    m_sceneLoaded.raiseGuarded([&](const auto& call) { guarded("scene-loaded handler", call); }, scene, load.mode);
  }
}

const Template& Runtime::templateNamed(std::string_view name) { return m_sceneData->templateNamed(name); }

SceneObject& Runtime::instantiate(const Template& t, SceneObject* parent) {
  return m_sceneData->instantiate(t, parent);
}

SceneObject& Runtime::instantiate(const Template& t, Vec3 position, Quat rotation, SceneObject* parent) {
  BuildScope scope(*this);  // awake after the pose is set
  SceneObject& o = m_sceneData->instantiate(t, parent);
  o.transform().setPosition(position);
  o.transform().setRotation(rotation);
  return o;
}

// ---- lookups ----

bool Runtime::matchesPath(const SceneObject& o, std::string_view path) const {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return o.name() == path;
  // Matches from the end: "Car/Wheel" needs an object "Wheel" whose parent is "Car", and that
  // parent may itself lie deeper in the tree.
  if (o.name() != path.substr(slash + 1) || !o.parent()) return false;
  return matchesPath(*o.parent(), path.substr(0, slash));
}

SceneObject* Runtime::find(std::string_view name) const {
  for (const auto& o : m_objects)
    if (!o->m_destroyed && o->activeInHierarchy() && matchesPath(*o, name)) return o.get();
  return nullptr;
}

SceneObject* Runtime::findWithTag(std::string_view tag) const {
  for (const auto& o : m_objects)
    if (!o->m_destroyed && o->activeInHierarchy() && o->m_tag == tag) return o.get();
  return nullptr;
}

std::vector<SceneObject*> Runtime::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (const auto& o : m_objects)
    if (!o->m_destroyed && o->activeInHierarchy() && o->m_tag == tag) out.push_back(o.get());
  return out;
}

Component* Runtime::findComponentOfType(const TypeInfo& type, bool includeInactive) const {
  for (const auto& o : m_objects) {
    if (o->m_destroyed || (!includeInactive && !o->activeInHierarchy())) continue;
    // The first match in list order wins. A type without componentSelf matches nothing, which
    // gives null.
    for (const auto& c : o->m_components)
      if (!c->m_destroyed && type.componentSelf && type.componentSelf(*c)) return c.get();
  }
  return nullptr;
}

}  // namespace engine
