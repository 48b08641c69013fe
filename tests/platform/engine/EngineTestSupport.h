#pragma once
// Shared pieces of the engine tests: a runtime over the fixture data, a journal of lifecycle
// calls and a few component and asset types that data can name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneData.h"
#include "platform/engine/Types.h"
#include "support/TempDir.h"

namespace enginetest {

// What happened, in order, as "<object>.<hook>" lines.
inline std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}
inline void note(std::string line) { journal().push_back(std::move(line)); }
inline std::vector<std::string> takeJournal() { return std::exchange(journal(), {}); }
// Position of `line` in `lines`, or -1.
inline std::ptrdiff_t indexOf(const std::vector<std::string>& lines, const std::string& line) {
  auto it = std::find(lines.begin(), lines.end(), line);
  return it == lines.end() ? -1 : it - lines.begin();
}

// Records every lifecycle call; `actions` lets a test run code inside any of them.
class Probe : public engine::Component {
 public:
  std::map<std::string, std::function<void(Probe&)>> actions;

 protected:
  void awake() override { hook("awake"); }
  void onEnable() override { hook("onEnable"); }
  void onDisable() override { hook("onDisable"); }
  void start() override { hook("start"); }
  void update() override { hook("update"); }
  void fixedUpdate() override { hook("fixedUpdate"); }
  void lateUpdate() override { hook("lateUpdate"); }
  void onTriggerEnter(engine::Component&) override { hook("onTriggerEnter"); }
  void onDestroyed() override { hook("onDestroyed"); }

 private:
  void hook(const std::string& name) {
    note(object().name() + "." + name);
    if (auto it = actions.find(name); it != actions.end()) it->second(*this);
  }
};

// A second component type, for lookups by type and bound calls.
class Marker : public engine::Component {
 public:
  int value = 0;
  void bump(int by) { value += by; }
  void reset() { value = 0; }
};

enum class Mode { Off, Slow, Fast };

// A shared asset with stored values; its hooks note what they saw.
class Settings : public engine::SharedAsset {
 public:
  int level = 1;
  std::string title = "untitled";
  std::vector<float> speeds;

 protected:
  void afterLoad() override { note(assetName() + ".afterLoad level=" + std::to_string(level)); }
  void onCreated() override { note(assetName() + ".onCreated"); }
};

// A component with a field of every kind data can set.
class Holder : public engine::Component {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string text;
  Mode mode = Mode::Off;
  Mode modeByNumber = Mode::Off;
  engine::Vec2 size;
  engine::Vec3 offset;
  engine::Quat turn;
  engine::Quat turnEuler;
  engine::Color tint;
  engine::Color tintOpaque;
  std::vector<int> steps;
  engine::Ref<engine::SceneObject> target;
  engine::Ref<Probe> probe;
  engine::TemplateRef spawn;
  Settings* settings = nullptr;
  engine::PersistentCall onClick;

 protected:
  // Fields and pose are set before the first hook: note what they are by then.
  void awake() override {
    note(object().name() + ".awake target=" + (target ? target->name() : "none") +
         " probe=" + (probe ? probe->object().name() : "none") +
         " x=" + std::to_string(static_cast<int>(transform().position().x)));
  }
};

inline void registerTestTypes() {
  engine::types().registerModule("engine tests", [](engine::TypeRegistry& t) {
    t.component<Probe>("Probe");
    t.component<Marker>("Marker")
        .field("value", &Marker::value)
        .method("bump", &Marker::bump)
        .method("reset", &Marker::reset);
    t.enumeration<Mode>({{"Off", Mode::Off}, {"Slow", Mode::Slow}, {"Fast", Mode::Fast}});
    t.asset<Settings>("Settings")
        .field("level", &Settings::level)
        .field("title", &Settings::title)
        .field("speeds", &Settings::speeds);
    t.component<Holder>("Holder")
        .field("flag", &Holder::flag)
        .field("count", &Holder::count)
        .field("speed", &Holder::speed)
        .field("text", &Holder::text)
        .field("mode", &Holder::mode)
        .field("modeByNumber", &Holder::modeByNumber)
        .field("size", &Holder::size)
        .field("offset", &Holder::offset)
        .field("turn", &Holder::turn)
        .field("turnEuler", &Holder::turnEuler)
        .field("tint", &Holder::tint)
        .field("tintOpaque", &Holder::tintOpaque)
        .field("steps", &Holder::steps)
        .field("target", &Holder::target)
        .field("probe", &Holder::probe)
        .field("spawn", &Holder::spawn)
        .field("settings", &Holder::settings)
        .field("onClick", &Holder::onClick);
  });
}

// A runtime over tests/platform/engine/data with a private persistent folder.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : rt(options(m_persistent.path())) { journal().clear(); }

  // The probe on a new object, and the journal emptied of its creation calls.
  Probe& probeOn(const std::string& name, engine::SceneObject* parent = nullptr) {
    Probe& p = rt.createObject(name, parent).addComponent<Probe>();
    takeJournal();
    return p;
  }

  // Only the lines that start with one of `prefixes`.
  static std::vector<std::string> only(const std::vector<std::string>& lines, std::vector<std::string> prefixes) {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return l.rfind(p, 0) == 0; }))
        out.push_back(l);
    return out;
  }

  std::vector<std::string> objectNames() const {
    std::vector<std::string> names;
    for (const auto& o : rt.objects()) names.push_back(o->name());
    return names;
  }

 private:
  static engine::RuntimeOptions options(const std::filesystem::path& persistent) {
    registerTestTypes();
    return engine::RuntimeOptions{.assetsDir = WR_ENGINE_TEST_DATA, .persistentDataDir = persistent};
  }
  testsupport::TempDir m_persistent;

 protected:
  engine::Runtime rt;
};

}  // namespace enginetest
