// Arbitrary bytes as scene data: as a scene file, and as a template that is instantiated on its
// own and through another template that includes it. Building must end in a tree or in the
// engine's error, never in a crash; and a tree that was built must write back to data that
// builds the same tree again.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneData.h"
#include "platform/engine/Types.h"

namespace {

enum class Mode { Off, Slow, Fast };

class Settings : public engine::SharedAsset {
 public:
  int level = 1;
};

// A field of every kind data can set.
class Fields : public engine::Component {
 public:
  bool flag = false;
  int count = 0;
  std::uint8_t byte = 0;
  float speed = 0;
  double exact = 0;
  std::string text;
  Mode mode = Mode::Off;
  engine::Vec2 size;
  engine::Vec3 offset;
  engine::Quat turn;
  engine::Color tint;
  std::vector<int> steps;
  std::vector<engine::Vec3> points;
  engine::Ref<engine::SceneObject> target;
  engine::Ref<Fields> other;
  engine::TemplateRef spawn;
  Settings* settings = nullptr;
  engine::PersistentCall onClick;
  std::vector<engine::PersistentCall> calls;
  void bump(int by) { count += by; }
  void setMode(Mode m) { mode = m; }
};

// The assets folder the templates are read from, made once per process.
struct Assets {
  Assets() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wreckroom-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) __builtin_trap();
    dir = pattern;
    std::filesystem::create_directories(dir / "templates");
    // Includes the fuzzed template, which may include this one back.
    std::ofstream(dir / "templates" / "Loop.json") << R"({"name": "Loop", "children": [{"template": "Fuzzed"}]})";
    std::ofstream(dir / "templates" / "Plain.json")
        << R"({"name": "Plain", "components": [{"type": "Fields", "count": 2}], "children": [{"name": "Part"}]})";
    engine::types().registerModule("fuzz", [](engine::TypeRegistry& t) {
      t.enumeration<Mode>({{"Off", Mode::Off}, {"Slow", Mode::Slow}, {"Fast", Mode::Fast}});
      t.asset<Settings>("Settings").field("level", &Settings::level);
      t.component<Fields>("Fields")
          .field("flag", &Fields::flag)
          .field("count", &Fields::count)
          .field("byte", &Fields::byte)
          .field("speed", &Fields::speed)
          .field("exact", &Fields::exact)
          .field("text", &Fields::text)
          .field("mode", &Fields::mode)
          .field("size", &Fields::size)
          .field("offset", &Fields::offset)
          .field("turn", &Fields::turn)
          .field("tint", &Fields::tint)
          .field("steps", &Fields::steps)
          .field("points", &Fields::points)
          .field("target", &Fields::target)
          .field("other", &Fields::other)
          .field("spawn", &Fields::spawn)
          .field("settings", &Fields::settings)
          .field("onClick", &Fields::onClick)
          .field("calls", &Fields::calls)
          .method("bump", &Fields::bump)
          .method("setMode", &Fields::setMode);
    });
  }
  engine::RuntimeOptions options() const { return {.assetsDir = dir, .persistentDataDir = dir / "data"}; }
  std::filesystem::path dir;
};

const Assets& assets() {
  static const Assets a;
  return a;
}

std::vector<engine::SceneObject*> roots(const engine::Runtime& rt) {
  std::vector<engine::SceneObject*> out;
  for (const auto& o : rt.objects())
    if (!o->parent() && o->isAlive()) out.push_back(o.get());
  return out;
}

// What was built writes back, as text, to data that builds the same tree again.
void roundTrip(engine::Runtime& built) {
  const std::string text = built.sceneData().writeScene(roots(built)).dump();
  engine::Runtime again(assets().options());
  again.sceneData().buildScene(engine::SceneData::parse(text, "written"), "written");
  if (again.sceneData().writeScene(roots(again)).dump() != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    engine::Runtime rt(assets().options());
    bool built = true;
    try {
      rt.sceneData().buildScene(engine::SceneData::parse(text, "fuzzed scene"), "fuzzed scene");
    } catch (const engine::EngineError&) {
      built = false;
    }
    if (built) roundTrip(rt);
  }
  {
    std::ofstream(assets().dir / "templates" / "Fuzzed.json", std::ios::binary | std::ios::trunc) << text;
    engine::Runtime rt(assets().options());
    for (const char* name : {"Fuzzed", "Loop"}) {
      try {
        rt.instantiate(rt.templateNamed(name));
      } catch (const engine::EngineError&) {
      }
    }
    rt.step(0);
    roundTrip(rt);
  }
  return 0;
}
