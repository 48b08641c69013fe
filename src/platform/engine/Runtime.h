#pragma once
// The engine runtime: owns scene objects and runs the frame step, the lifecycle calls and
// removals. Building objects from data and writing them back is SceneData's (sceneData()).
//
// One step (Runtime::step) runs, in order:
//  1. first-frame calls of components now active and enabled that have not had theirs;
//  2. each physics step due: physics-step calls, then the systems' physics work
//     (body moves, simulation, trigger reports);
//  3. the systems' AR update (camera frames, planes);
//  4. the systems' input and UI events;
//  5. per-frame calls; 6. timed routines; 7. late per-frame calls;
//  8. the systems' rendering;
//  9. requested removals carried out, then a requested scene load and its notification.
//
// Every call into game code runs inside the error boundary (guarded): an exception is logged as
// an error and ends only that call; the rest of the step goes on.
// A method that does not say how it fails does not fail.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Error.h"
#include "platform/engine/Event.h"
#include "platform/engine/Files.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SharedAsset.h"
#include "platform/engine/Time.h"

namespace engine {

class SceneData;
class Template;
struct TypeInfo;

enum class LoadMode { Single, Additive };

struct Scene {
  std::string name;
};

// The scene of the objects kept across loads.
inline constexpr const char* kKeptSceneName = "KeptAcrossLoads";

// A platform service that takes part in the step (physics, AR, UI, rendering), installed by the
// app in a fixed order; its hooks run in that order.
class System {
 public:
  virtual ~System() = default;
  virtual void physicsStep(float /*dt*/) {}
  virtual void arUpdate() {}
  virtual void inputEvents() {}
  virtual void render() {}
};

struct RuntimeOptions {
  std::filesystem::path assetsDir;  // scenes/, templates/, shared/ and streamed files
  std::filesystem::path persistentDataDir = Files::defaultPersistentDataPath();
  PlatformKind platform = PlatformKind::LinuxPlayer;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options);
  // Tears every object down with the usual calls.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // A negative frame time counts as 0. Never throws for game code's failures (they are logged).
  void step(float frameTime);

  Log& log() { return m_log; }
  Time& time() { return m_time; }
  Input& input() { return m_input; }
  Screen& screen() { return m_screen; }
  Files& files() { return m_files; }
  Assets& assets() { return m_assets; }
  // Seeded from a fresh random source; tests and replays seed it again.
  Random& random() { return m_random; }
  SceneData& sceneData() { return *m_sceneData; }
  const std::filesystem::path& assetsDir() const { return m_options.assetsDir; }

  // ---- objects ----
  // Under a parent whose removal was requested, the new object is removed with it.
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  // Removal requests: see SceneObject::destroy and Component::destroy. Never fail.
  void destroy(SceneObject& object);
  void destroy(Component& component);
  // Keeps a root object and its children across single scene loads; throws EngineError for an
  // object that has a parent.
  void keepAcrossLoads(SceneObject& object);

  // ---- scenes and templates ----
  // Carried out at the end of the step from scenes/<name>.json. A scene that cannot be read or
  // built is logged as an error "Scene '<name>' could not be loaded: ...", leaves nothing behind
  // and is not announced; the scenes loaded before stay.
  void loadScene(std::string name, LoadMode mode = LoadMode::Single);
  Event<const Scene&, LoadMode>& sceneLoaded() { return m_sceneLoaded; }
  const std::string& activeSceneName() const { return m_activeScene; }
  bool isSceneLoaded(std::string_view name) const;
  // SceneData's, for game code: throw EngineError for a template that cannot be read or built.
  const Template& templateNamed(std::string_view name);
  SceneObject& instantiate(const Template& t, SceneObject* parent = nullptr);
  // Awake runs once the world pose is set.
  SceneObject& instantiate(const Template& t, Vec3 position, Quat rotation, SceneObject* parent = nullptr);

  // ---- lookups (objects whose removal was requested are never found; nothing found: null) ----
  // Active objects only; "A/B" names a child B of A.
  SceneObject* find(std::string_view name) const;
  SceneObject* findWithTag(std::string_view tag) const;
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  // The first in creation order, objects kept across loads included.
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
  Component* findComponentOfType(const TypeInfo& type, bool includeInactive = false) const;
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return m_objects; }

  // ---- systems ----
  // Constructs S(runtime, args...) after the systems installed before. Throws EngineError when
  // an S is installed already.
  template <class S, class... Args>
  S& installSystem(Args&&... args);
  // Throws EngineError when no S is installed.
  template <class S>
  S& system() const;
  template <class S>
  S* findSystem() const;

  // ---- the error boundary around calls into game code ----
  // Runs `f`; any exception, a std::exception or not, is logged as an error "<where>: <what>"
  // ("<where>: unknown exception") and ends only that call. `where` is a text, or a function
  // giving it that runs only on failure. Returns whether `f` ran to its end.
  template <class Where, class F>
  bool guarded(const Where& where, F&& f);

  // Calls a trigger hook on every live component of `target`, each inside the boundary.
  enum class TriggerPhase { Enter, Stay, Exit };
  void sendTrigger(TriggerPhase phase, SceneObject& target, Component& other);

  void requestQuit() { m_quitRequested = true; }
  bool quitRequested() const { return m_quitRequested; }

 private:
  friend class SceneObject;
  friend class Component;
  friend class SceneData;

  struct RunningRoutine {
    Component* owner;
    std::shared_ptr<LifeToken> ownerLife;
    Routine routine;
    bool stopped;
  };

  // Awake and enable calls of objects built from data wait until the whole tree exists.
  class BuildScope {
   public:
    explicit BuildScope(Runtime& rt) : m_rt(rt) { ++m_rt.m_buildDepth; }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
    ~BuildScope() { m_rt.endBuild(); }

   private:
    Runtime& m_rt;
  };
  void endBuild();

  void attached(Component& c);
  void refreshLive(Component& c);
  void refreshLiveTree(SceneObject& o);
  void disableRemoved(Component& c);
  void callHook(Component& c, const char* hook, void (Component::*fn)());
  void startRoutine(Component& owner, Routine routine);
  bool resumeRoutine(RunningRoutine& r);  // false when it has ended
  bool routineDue(const RunningRoutine& r) const;
  void stopRoutines(const Component& owner);
  void stopRoutinesInTree(const SceneObject& o);
  void markRemoved(SceneObject& o);
  void disableRemovedTree(SceneObject& o);
  void runPhase(const char* hook, void (Component::*fn)());
  void physicsSteps();
  void forEachSystem(void (System::*hook)());
  void runRoutines();
  void carryOutRemovals();
  void carryOutSceneLoad();
  void teardown(SceneObject& o);
  bool matchesPath(const SceneObject& o, std::string_view path) const;

  RuntimeOptions m_options;
  Log m_log;
  Time m_time;
  Input m_input;
  Screen m_screen;
  Files m_files;
  Assets m_assets;
  Random m_random;
  std::unique_ptr<SceneData> m_sceneData;

  std::vector<std::unique_ptr<SceneObject>> m_objects;  // creation order
  std::vector<Component*> m_components;                 // creation order
  std::vector<std::unique_ptr<RunningRoutine>> m_routines;
  std::vector<std::unique_ptr<System>> m_systems;  // installation order
  std::map<std::type_index, System*> m_systemsByType;
  Event<const Scene&, LoadMode> m_sceneLoaded;
  std::vector<std::string> m_loadedScenes;
  std::string m_activeScene;
  struct PendingLoad {
    std::string name;
    LoadMode mode;
  };
  std::vector<PendingLoad> m_pendingLoads;
  int m_buildDepth = 0;
  std::vector<Component*> m_pendingAwake;
  bool m_removalsPending = false;
  bool m_quitRequested = false;
};

template <class T>
T* Runtime::findObjectOfType(bool includeInactive) const {
  for (const auto& o : m_objects) {
    if (o->m_destroyed || (!includeInactive && !o->activeInHierarchy())) continue;
    if (T* t = o->getComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Runtime::findObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (const auto& o : m_objects) {
    if (o->m_destroyed || (!includeInactive && !o->activeInHierarchy())) continue;
    for (T* t : o->getComponents<T>()) out.push_back(t);
  }
  return out;
}

template <class S, class... Args>
S& Runtime::installSystem(Args&&... args) {
  static_assert(std::is_base_of_v<System, S>);
  if (findSystem<S>()) throw EngineError(readableTypeName(typeid(S)) + " is installed twice");
  auto owned = std::make_unique<S>(*this, std::forward<Args>(args)...);
  S& s = *owned;
  m_systemsByType[typeid(S)] = owned.get();
  m_systems.push_back(std::move(owned));
  return s;
}

template <class S>
S& Runtime::system() const {
  if (S* s = findSystem<S>()) return *s;
  throw EngineError("no " + readableTypeName(typeid(S)) + " is installed in this runtime");
}

template <class S>
S* Runtime::findSystem() const {
  auto it = m_systemsByType.find(typeid(S));
  return it == m_systemsByType.end() ? nullptr : static_cast<S*>(it->second);
}

template <class Where, class F>
bool Runtime::guarded(const Where& where, F&& f) {
  try {
    std::forward<F>(f)();
    return true;
  } catch (...) {
    if constexpr (std::is_invocable_v<const Where&>)
      m_log.failure(where(), std::current_exception());
    else
      m_log.failure(where, std::current_exception());
    return false;
  }
}

}  // namespace engine
