#pragma once
// The engine runtime: owns scene objects, runs the frame, loads scenes and templates.
//
// One step (Runtime::step) runs, in order:
//  1. first-frame calls of components now active and enabled that have not had theirs;
//  2. each physics step due: physics-step calls, then the systems' physics work
//     (body moves, simulation, trigger reports);
//  3. the systems' AR update (camera frames, planes);
//  4. the systems' input and UI events;
//  5. per-frame calls; 6. timed routines; 7. late per-frame calls;
//  8. the systems' rendering;
//  9. requested removals, then a requested scene load and its notification.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Files.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SharedAsset.h"
#include "platform/engine/Time.h"
#include "platform/engine/Types.h"

namespace engine {

enum class LoadMode { Single, Additive };

struct Scene {
  std::string name;
};

inline constexpr const char* kKeptSceneName = "DontDestroyOnLoad";

// A platform service that takes part in the step (physics, AR, UI, rendering).
class System {
 public:
  virtual ~System() = default;
  virtual void physicsStep(float /*dt*/) {}
  virtual void arUpdate() {}
  virtual void inputEvents() {}
  virtual void render() {}
};

// A scene object tree as data; instantiating builds a fresh tree each time.
class Template {
 public:
  Template(std::string name, Json data) : m_name(std::move(name)), m_data(std::move(data)) {}
  const std::string& name() const { return m_name; }
  const Json& data() const { return m_data; }

 private:
  std::string m_name;
  Json m_data;
};

struct RuntimeOptions {
  std::filesystem::path assetsDir;        // scenes/, templates/, shared/ and streamed files
  std::filesystem::path persistentDataDir = Files::defaultPersistentDataPath();
  PlatformKind platform = PlatformKind::LinuxPlayer;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void step(float frameTime);

  Log& log() { return m_log; }
  Time& time() { return m_time; }
  Input& input() { return m_input; }
  Screen& screen() { return m_screen; }
  Files& files() { return m_files; }
  Assets& assets() { return m_assets; }
  const std::filesystem::path& assetsDir() const { return m_options.assetsDir; }

  // ---- objects ----
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  void destroy(SceneObject& object);
  void destroy(Component& component);
  // Objects kept across loads must be roots.
  void keepAcrossLoads(SceneObject& object);

  // ---- scenes and templates ----
  // Carried out at the end of the step.
  void loadScene(std::string name, LoadMode mode = LoadMode::Single);
  Event<const Scene&, LoadMode>& sceneLoaded() { return m_sceneLoaded; }
  const std::string& activeSceneName() const { return m_activeScene; }
  bool isSceneLoaded(std::string_view name) const;
  const Template& templateNamed(std::string_view name);
  SceneObject& instantiate(const Template& t, SceneObject* parent = nullptr);
  SceneObject& instantiate(const Template& t, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  // Builds objects from data (a list of objects, as in a scene file) under `parent`.
  std::vector<SceneObject*> buildFromData(const Json& objects, SceneObject* parent, const std::string& source);

  // ---- lookups (removed objects are never found) ----
  // Active objects only; "A/B" names a child B of A.
  SceneObject* find(std::string_view name) const;
  SceneObject* findWithTag(std::string_view tag) const;
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
  Component* findComponentOfType(const TypeInfo& type, bool includeInactive = false) const;
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return m_objects; }

  // ---- systems ----
  template <class S>
  S& system();
  template <class S>
  S* findSystem() const;

  // Runs game code inside its own catch; an exception goes to the log as "<where>: <what>".
  template <class F>
  void guarded(std::string_view where, F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      m_log.exception(where, e);
    }
  }
  // Calls a trigger hook on every live component of `target`.
  enum class TriggerPhase { Enter, Stay, Exit };
  void sendTrigger(TriggerPhase phase, SceneObject& target, Component& other);

  void requestQuit() { m_quitRequested = true; }
  bool quitRequested() const { return m_quitRequested; }

 private:
  friend class SceneObject;
  friend class Component;

  struct RunningRoutine {
    Component* owner;
    std::shared_ptr<LifeToken> ownerLife;
    Routine routine;
    bool stopped;
  };

  // Awake and enable calls of objects built from data wait until the whole tree exists.
  class BuildScope;

  void attached(Component& c);
  void refreshLive(Component& c);
  void refreshLiveTree(SceneObject& o);
  void callHook(Component& c, const char* hook, void (Component::*fn)());
  void startRoutine(Component& owner, Routine routine);
  bool resumeRoutine(RunningRoutine& r);  // false when it has ended
  bool routineDue(const RunningRoutine& r) const;
  void stopRoutines(const Component& owner);
  void stopRoutinesInTree(const SceneObject& o);
  void markDestroyed(SceneObject& o);
  void runPhase(const char* hook, void (Component::*fn)());
  void physicsSteps();
  void forEachSystem(void (System::*hook)());
  void runRoutines();
  void carryOutRemovals();
  void carryOutSceneLoad();
  void teardown(SceneObject& o);
  SceneObject& buildObject(const Json& data, SceneObject* parent, LoadContext& ctx,
                           std::vector<std::pair<Component*, const Json*>>& fieldsToApply);
  SceneObject& instantiateData(const Json& root, SceneObject* parent, const std::string& source);
  void applyObjectProperties(SceneObject& o, const Json& data);
  bool matchesPath(const SceneObject& o, std::string_view path) const;

  RuntimeOptions m_options;
  Log m_log;
  Time m_time;
  Input m_input;
  Screen m_screen;
  Files m_files;
  Assets m_assets;

  std::vector<std::unique_ptr<SceneObject>> m_objects;  // creation order
  std::vector<Component*> m_components;                  // creation order
  std::vector<std::unique_ptr<RunningRoutine>> m_routines;
  std::map<std::string, std::unique_ptr<Template>, std::less<>> m_templates;
  std::vector<std::unique_ptr<System>> m_systems;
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

template <class S>
S& Runtime::system() {
  if (S* s = findSystem<S>()) return *s;
  auto owned = std::make_unique<S>(*this);
  S& s = *owned;
  m_systemsByType[typeid(S)] = owned.get();
  m_systems.push_back(std::move(owned));
  return s;
}

template <class S>
S* Runtime::findSystem() const {
  auto it = m_systemsByType.find(typeid(S));
  return it == m_systemsByType.end() ? nullptr : static_cast<S*>(it->second);
}

}  // namespace engine
