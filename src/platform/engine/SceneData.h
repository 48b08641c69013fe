#pragma once
// Scene data: builds scene objects from data (scene files, templates, text) and writes them back,
// so that reading what was written rebuilds the same tree. One per runtime (runtime.sceneData()).
//
// Format. A scene file is {"objects": [OBJECT, ...]}; a template file is one OBJECT:
//   {"name", "id" (default: the name; what references in the same file use), "tag", "layer",
//    "active", "position": [x, y, z], "rotation": [x, y, z, w] or {"euler": [x, y, z]}, "scale",
//    "template": "Name" (an instance of that template here, name, tag, layer, active and pose
//    overriding the template's), "components": [{"type": "RegisteredName", "enabled": bool,
//    "<field>": value, ...}], "children": [OBJECT, ...]}
// Unknown keys are errors. Components' fields are the registered ones (Types.h).
// A method that does not say how it fails does not fail.
//
// Building. Objects built from data get all their awake calls after the whole tree exists and its
// fields are set, then their enable calls. A build that fails removes everything it made and
// throws EngineError naming the file. Nesting deeper than kMaxNesting objects (templates
// included) is refused, and so is a template that includes itself, with the chain of names.
//
// Writing. A plain object is written with its properties (those at their defaults left out), its
// components with every registered field that differs from the type's defaults, and its children.
// An instance of a template is written as a reference to the template, with its name, tag, layer,
// active flag and pose, and the components and children added to its root since: what its
// template made comes from the template again when it is read (removed parts come back; changed
// fields of template-made parts are not kept). References are written as ids of objects of the
// same written data; ids are the names where these are unique.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Types.h"

namespace engine {

class Runtime;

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

class SceneData {
 public:
  // Objects within objects, templates included.
  static constexpr int kMaxNesting = 64;
  // Arrays and objects within each other in one JSON text.
  static constexpr int kMaxJsonDepth = 256;

  explicit SceneData(Runtime& runtime);
  SceneData(const SceneData&) = delete;
  SceneData& operator=(const SceneData&) = delete;

  // ---- reading ----
  // Throws EngineError "<source>: ..." for text that is not JSON or nests deeper than kMaxJsonDepth.
  static Json parse(std::string_view text, const std::string& source);
  // Throws EngineError when the file cannot be read or parsed; the message names the file.
  static Json readFile(const std::filesystem::path& path);

  // Loaded once from templates/<name>.json of the assets folder; throws EngineError when the
  // file cannot be read or parsed.
  const Template& templateNamed(std::string_view name);
  // A template that comes from elsewhere than the assets folder (a level file given at start-up),
  // found by templateNamed from now on. Throws EngineError when `data` is not an object or when
  // a template of that name is loaded or lies in the assets folder.
  const Template& addTemplate(const std::string& name, Json data);
  // Throws EngineError for bad data (see above) or under a parent whose removal was requested.
  SceneObject& instantiate(const Template& t, SceneObject* parent = nullptr);
  // A list of objects (as the "objects" of a scene file) under `parent`; the roots, in order.
  std::vector<SceneObject*> build(const Json& objects, SceneObject* parent, const std::string& source);
  // A scene file's data {"objects": [...]}; throws EngineError naming `source` for other data.
  std::vector<SceneObject*> buildScene(const Json& scene, const std::string& source);
  // JSON text of a list of objects.
  std::vector<SceneObject*> buildFromText(std::string_view objects, SceneObject* parent, const std::string& source);

  // ---- writing ----
  // The objects and everything below them, as the "objects" of a scene file. Throws EngineError
  // for what data cannot hold: a component of an unregistered type, a reference to an object
  // that is not written (or is inside a template instance), a part added inside a template
  // instance below its root; and for roots that lie below one another. Objects whose removal
  // was requested are left out.
  Json write(std::span<SceneObject* const> roots) const;
  // One object as a template file's data.
  Json writeObject(SceneObject& root) const;
  // {"objects": [...]}, as a scene file.
  Json writeScene(std::span<SceneObject* const> roots) const;

 private:
  class Builder;
  class Writer;

  Runtime& m_runtime;
  std::map<std::string, std::unique_ptr<Template>, std::less<>> m_templates;
  std::vector<const Template*> m_instantiating;  // templates being built, outermost first
  int m_nesting = 0;                             // objects being built, one within the other
  std::uint64_t m_lastInstanceId = 0;
};

}  // namespace engine
