/*
 * Turns JSON into scene objects with components, and turns live objects back into JSON. Reading
 * goes from text through parse to a Builder, which creates the object tree first and fills in
 * component fields second. An entry naming a template goes back through instantiate, which runs a
 * Builder of its own and marks what it made with the instance's number. Writing relies on those
 * marks: a Writer collects the objects, gives each an id, then writes an instance as its
 * template's name plus what was added at its root.
 */
#include "platform/engine/SceneData.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "platform/engine/Runtime.h"

namespace engine {

namespace {

// An object entry with a key outside this list is refused, so a property newly read in Builder
// must be added here too.
constexpr std::string_view kObjectKeys[] = {"name",     "id",    "tag",      "layer",      "active",  "position",
                                            "rotation", "scale", "template", "components", "children"};

// Object properties are read with the field codecs; a bad one names its key.
template <class T>
bool readProperty(const Json& d, const char* key, T& out) {
  auto it = d.find(key);
  // A missing key leaves `out` untouched, so callers put the default in the variable before the
  // call.
  if (it == d.end()) return false;
  try {
    readField(*it, out, nullptr);
  } catch (const std::exception& e) {
    throw EngineError(std::string(key) + ": " + e.what());
  }
  return true;
}

// The list under `key`, or an empty one. A reference into `d`: the build keeps pointers to its entries.
const Json& listIn(const Json& d, const char* key) {
  // Static, because the returned reference has to outlive this call.
  static const Json empty = Json::array();
  auto it = d.find(key);
  if (it == d.end()) return empty;
  if (!it->is_array()) throw EngineError(std::string(key) + ": expected a list");
  return *it;
}

// Counts objects being built one within the other.
class NestingGuard {
 public:
  explicit NestingGuard(int& depth) : m_depth(depth) {
    // The destructor does not run when a constructor throws, so the count is taken back by hand
    // before throwing.
    if (++m_depth > SceneData::kMaxNesting) {
      --m_depth;
      throw EngineError("objects are nested deeper than " + std::to_string(SceneData::kMaxNesting) +
                        " levels (templates included)");
    }
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  ~NestingGuard() { --m_depth; }

 private:
  int& m_depth;
};

}  // namespace

SceneData::SceneData(Runtime& runtime) : m_runtime(runtime) {}

// ---- reading ----

Json SceneData::parse(std::string_view text, const std::string& source) {
  // The parser calls this as it goes, so text nested too deep is given up partway. Returning true
  // keeps the value just parsed.
  const auto limitDepth = [](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxJsonDepth) throw EngineError("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), limitDepth);
  } catch (const std::exception& e) {
    // Syntax errors and the depth limit both end here, and so both name their source.
    throw EngineError(source + ": " + e.what());
  }
}

Json SceneData::readFile(const std::filesystem::path& path) {
  std::error_code ec;
  // With `ec` passed in, a missing or unreachable path gives false instead of a filesystem
  // exception, so it gets the same message as a directory.
  if (!std::filesystem::is_regular_file(path, ec)) throw EngineError("cannot open " + path.string() + ": not a file");
  std::ifstream in(path, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // A file can pass the check above and still not open, for lack of permission for example. That
  // sets the fail flag without end-of-file, and throws here instead of parsing an empty text.
  if (!in && !in.eof()) throw EngineError("cannot read " + path.string());
  return parse(text, path.string());
}

// Reads the file on first use and answers from memory afterwards, so later changes on disk are not
// seen. A failed read throws before anything is stored, and the next call tries again. Each
// Template sits behind its own pointer, so its address, which instances keep in m_template, holds
// as the map grows.
const Template& SceneData::templateNamed(std::string_view name) {
  auto it = m_templates.find(name);
  if (it != m_templates.end()) return *it->second;
  auto path = m_runtime.assetsDir() / "templates" / (std::string(name) + ".json");
  auto t = std::make_unique<Template>(std::string(name), readFile(path));
  return *m_templates.emplace(std::string(name), std::move(t)).first->second;
}

const Template& SceneData::addTemplate(const std::string& name, Json data) {
  if (!data.is_object()) throw EngineError("the template '" + name + "' is not a JSON object");
  // The disk is checked as well as the map: a file not loaded yet would otherwise be hidden by the
  // added template of the same name.
  if (m_templates.count(name) > 0 || std::filesystem::exists(m_runtime.assetsDir() / "templates" / (name + ".json")))
    throw EngineError("a template named '" + name + "' exists already");
  auto t = std::make_unique<Template>(name, std::move(data));
  return *m_templates.emplace(name, std::move(t)).first->second;
}

// Builds the entries of one source. Each Builder has its own LoadContext, so ids registered while
// a nested template is built stay apart from those of the file that includes it.
class SceneData::Builder {
 public:
  Builder(SceneData& data, const std::string& source) : m_data(data), m_rt(data.m_runtime), m_ctx(m_rt, source) {}

  std::vector<SceneObject*> build(std::span<const Json* const> entries, SceneObject* parent) {
    // Lives until the function returns, so the field pass, or on failure the removal requests,
    // come before this scope lets go of waiting Awake calls.
    Runtime::BuildScope scope(m_rt);
    std::vector<SceneObject*> roots;
    const std::size_t firstNew = m_rt.m_objects.size();
    try {
      for (const Json* o : entries) roots.push_back(&object(*o, parent));
      // Runs after the whole tree is made, so a field can refer to an object that comes later in
      // the file. The two skipped keys were already used by component().
      for (const auto& [type, component, data] : m_fields) {
        void* self = type->componentSelf(*component);
        for (auto it = data->begin(); it != data->end(); ++it)
          if (it.key() != "type" && it.key() != "enabled") type->setField(self, it.key(), it.value(), &m_ctx);
      }
    } catch (const std::exception& e) {
      // Everything this build made goes, half-built objects included.
      for (std::size_t i = firstNew; i < m_rt.m_objects.size(); ++i) m_rt.destroy(*m_rt.m_objects[i]);
      // Each enclosing build adds its source in front. A bad position inside template Door used by
      // a scene reads "<scene source>: template Door: object 'Handle': position: ...". The outer
      // build then requests removal of the inner build's objects a second time, which destroy()
      // allows.
      throw EngineError(m_ctx.source() + ": " + e.what());
    }
    return roots;
  }

 private:
  // Makes one entry and everything below it. A template is instantiated before the entry's own
  // properties, components and children are applied, so these override or extend the template's
  // root.
  SceneObject& object(const Json& d, SceneObject* parent) {
    if (!d.is_object()) throw EngineError("an object entry must be a JSON object");
    for (auto it = d.begin(); it != d.end(); ++it)
      if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), it.key()) == std::end(kObjectKeys))
        throw EngineError("unknown object field '" + it.key() + "'");
    // An instance counts once: its template's build counts its root.
    std::optional<NestingGuard> nesting;
    SceneObject* o;
    // Used only for a plain object; an instance without a "name" keeps the one its template gave
    // it.
    std::string name = "Object";
    readProperty(d, "name", name);
    if (std::string templateName; readProperty(d, "template", templateName)) {
      o = &m_data.instantiate(m_data.templateNamed(templateName), parent);
      // Taken only after the instance is built. With two levels open, the template's root counts
      // as the third and its children as the fourth; the count then returns to two, and this guard
      // makes the entry the third for its own children.
      nesting.emplace(m_data.m_nesting);
    } else {
      nesting.emplace(m_data.m_nesting);
      o = &m_rt.createObject(name, parent);
    }
    try {
      properties(*o, d);
    } catch (const std::exception& e) {
      throw EngineError("object '" + o->name() + "': " + e.what());
    }
    // Read after the properties, so the default is the final name. Writer depends on this when it
    // leaves out an id equal to the name.
    std::string id = o->name();
    readProperty(d, "id", id);
    m_ctx.addObject(id, *o);
    for (const Json& c : listIn(d, "components")) component(*o, c);
    for (const Json& child : listIn(d, "children")) object(child, o);
    return *o;
  }

  // Applies only the keys present, so the root of an instance keeps its template's values for the
  // rest.
  void properties(SceneObject& o, const Json& d) {
    if (std::string name; readProperty(d, "name", name)) o.setName(std::move(name));
    if (std::string tag; readProperty(d, "tag", tag)) o.setTag(std::move(tag));
    if (int layer = 0; readProperty(d, "layer", layer)) o.setLayer(layer);
    Transform& t = o.transform();
    if (Vec3 p; readProperty(d, "position", p)) t.setLocalPosition(p);
    if (Quat q; readProperty(d, "rotation", q)) t.setLocalRotation(q);
    if (Vec3 s; readProperty(d, "scale", s)) t.setLocalScale(s);
    // Inactive from the start: components get no enable call until it is switched on.
    if (bool active = true; readProperty(d, "active", active)) o.m_activeSelf = active;
  }

  void component(SceneObject& o, const Json& c) {
    if (!c.is_object() || !c.contains("type")) throw EngineError("a component entry needs a \"type\"");
    std::string typeName;
    readProperty(c, "type", typeName);
    const TypeInfo& type = types().require(typeName);
    // A type can be registered without being a component; only component types have a
    // createComponent.
    if (!type.createComponent) throw EngineError("'" + type.name + "' is not a component type");
    bool enabled = true;
    readProperty(c, "enabled", enabled);
    Component& comp = o.attach(type.createComponent());
    // Set directly on the member while the build scope still holds back the enable call, so a
    // component written as disabled starts out that way.
    comp.m_enabled = enabled;
    m_fields.push_back({&type, &comp, &c});
  }

  // Owns nothing: `data` points into the JSON being built, which must stay alive and unchanged
  // until build() returns.
  struct PendingFields {
    const TypeInfo* type;
    Component* component;
    const Json* data;
  };
  SceneData& m_data;
  Runtime& m_rt;
  LoadContext m_ctx;
  std::vector<PendingFields> m_fields;  // set once every object of the file exists
};

// Builds one copy of the template under `parent` and marks its parts, so that Writer can later
// tell them from things added afterwards.
SceneObject& SceneData::instantiate(const Template& t, SceneObject* parent) {
  // Finds a template that is still being built further out. If A includes B and B includes A, the
  // list holds A and B when A comes up again, and the message ends "A -> B -> A".
  if (std::find(m_instantiating.begin(), m_instantiating.end(), &t) != m_instantiating.end()) {
    std::string chain;
    for (const Template* outer : m_instantiating) chain += outer->name() + " -> ";
    throw EngineError("template '" + t.name() + "' includes itself: " + chain + t.name());
  }
  m_instantiating.push_back(&t);
  // Takes the entry off on every way out, exceptions included; a failed build would otherwise
  // leave the template looking as if it included itself.
  struct Pop {
    std::vector<const Template*>& stack;
    ~Pop() { stack.pop_back(); }
  } pop{m_instantiating};

  Runtime::BuildScope scope(m_runtime);  // awake once the instance knows it is one
  const std::size_t firstObject = m_runtime.m_objects.size();
  const std::size_t firstComponent = m_runtime.m_components.size();
  const Json* root = &t.data();
  SceneObject& instance = *Builder(*this, "template " + t.name()).build({&root, 1}, parent).front();
  instance.m_template = &t;
  instance.m_instanceId = ++m_lastInstanceId;
  // Nested instances have finished and marked their parts by now, so only unmarked objects are
  // filled in. If a nested instance got number 1 and this one gets 2, the nested root is marked 2
  // while its own parts keep 1. This instance's root is skipped, and stays 0 unless an enclosing
  // template marks it.
  for (std::size_t i = firstObject; i < m_runtime.m_objects.size(); ++i) {
    SceneObject& o = *m_runtime.m_objects[i];
    if (&o != &instance && o.m_partOf == 0) o.m_partOf = instance.m_instanceId;
  }
  // Components on the instance's root are marked too, which is how Writer recognises the ones
  // added there later.
  for (std::size_t i = firstComponent; i < m_runtime.m_components.size(); ++i) {
    Component& c = *m_runtime.m_components[i];
    if (c.m_partOf == 0) c.m_partOf = instance.m_instanceId;
  }
  return instance;
}

std::vector<SceneObject*> SceneData::build(const Json& objects, SceneObject* parent, const std::string& source) {
  if (!objects.is_array()) throw EngineError(source + ": \"objects\" must be a list");
  std::vector<const Json*> entries;
  for (const Json& o : objects) entries.push_back(&o);
  return Builder(*this, source).build(entries, parent);
}

std::vector<SceneObject*> SceneData::buildScene(const Json& scene, const std::string& source) {
  if (!scene.is_object())
    throw EngineError(source + ": a scene file is a JSON object {\"objects\": [...]}, not " +
                      (scene.is_array() ? "a list" : "a " + std::string(scene.type_name())));
  for (auto it = scene.begin(); it != scene.end(); ++it)
    if (it.key() != "objects") throw EngineError(source + ": unknown scene field '" + it.key() + "'");
  // value() returns a copy, which lives until the build call is over, as the Builder's pointers
  // into it require. A scene without "objects" builds nothing.
  return build(scene.value("objects", Json::array()), nullptr, source);
}

std::vector<SceneObject*> SceneData::buildFromText(std::string_view objects, SceneObject* parent,
                                                   const std::string& source) {
  return build(parse(objects, source), parent, source);
}

// ---- writing ----

class SceneData::Writer {
 public:
  // Every id is assigned before any object is written, so a field can refer to an object that is
  // written later.
  explicit Writer(std::span<SceneObject* const> roots) {
    for (const SceneObject* r : roots) collect(*r);
    assignIds();
  }

  Json object(const SceneObject& o) {
    Json j = Json::object();
    j["name"] = o.name();
    if (const std::string& id = m_ctx.idOf(o); id != o.name()) j["id"] = id;
    // An instance states all of its root's properties: its template may set others.
    const bool instance = o.m_template != nullptr;
    if (instance) j["template"] = o.m_template->name();
    const Transform& t = o.transform();
    if (instance || o.tag() != "Untagged") j["tag"] = o.tag();
    if (instance || o.layer() != 0) j["layer"] = o.layer();
    if (instance || !o.activeSelf()) j["active"] = o.activeSelf();
    if (instance || t.localPosition() != Vec3::zero()) j["position"] = writeField(t.localPosition(), nullptr);
    if (instance || t.localRotation() != Quat::identity()) j["rotation"] = writeField(t.localRotation(), nullptr);
    if (instance || t.localScale() != Vec3::one()) j["scale"] = writeField(t.localScale(), nullptr);
    Json components = Json::array();
    // Components the template made are left out, because instantiating it makes them again. Those
    // added to the instance's root since then are written.
    for (const auto& c : o.components())
      if (c->isAlive() && !(instance && c->m_partOf == o.m_instanceId)) components.push_back(component(*c));
    if (!components.empty()) j["components"] = std::move(components);
    if (instance) checkTemplateParts(o);
    Json children = Json::array();
    for (const SceneObject* child : writtenChildren(o)) children.push_back(object(*child));
    if (!children.empty()) j["children"] = std::move(children);
    return j;
  }

 private:
  // True only for a child directly below an instance's root. Deeper parts need no test, since
  // neither collect nor object goes down into a part that was left out.
  static bool madeByTemplate(const SceneObject& child, const SceneObject& parent) {
    return parent.m_template && child.m_partOf == parent.m_instanceId;
  }
  // Shared by collect and object, so the objects given ids are the same ones that get written.
  static std::vector<const SceneObject*> writtenChildren(const SceneObject& o) {
    std::vector<const SceneObject*> out;
    for (const SceneObject* c : o.children())
      if (c->isAlive() && !madeByTemplate(*c, o)) out.push_back(c);
    return out;
  }

  void collect(const SceneObject& o) {
    if (!o.isAlive()) return;
    // Passing an object together with one of its written descendants ends here, in whichever order
    // the two are given.
    if (!m_collected.insert(&o).second)
      throw EngineError("'" + o.name() + "' would be written twice: the objects to write lie below one another");
    m_entries.push_back(&o);
    for (const SceneObject* c : writtenChildren(o)) collect(*c);
  }

  // Names are the ids where they are unique among the objects written.
  void assignIds() {
    // A repeated name is never used bare as an id; each of its objects gets a number. All names
    // are marked taken first, so a made-up id cannot clash with a real name. For Crate, Crate and
    // Crate#1, the first becomes Crate#2, the second Crate#3, and the third keeps Crate#1.
    std::map<std::string, int> uses;
    std::set<std::string> taken;
    for (const SceneObject* o : m_entries) {
      ++uses[o->name()];
      taken.insert(o->name());
    }
    for (const SceneObject* o : m_entries) {
      std::string id = o->name();
      for (int n = 1; uses[o->name()] > 1 && taken.count(id); ++n) id = o->name() + "#" + std::to_string(n);
      taken.insert(id);
      m_ctx.addObject(*o, std::move(id));
    }
  }

  Json component(const Component& c) {
    // Looks up the exact runtime type, so a class derived from a registered component needs its
    // own registration.
    const TypeInfo* type = types().find(std::type_index(typeid(c)));
    if (!type || !type->createComponent)
      throw EngineError("the component " + readableTypeName(typeid(c)) + " on '" + c.object().name() +
                        "' is of no registered type: data cannot hold it");
    Json j = Json::object();
    j["type"] = type->name;
    if (!c.enabled()) j["enabled"] = false;
    // Fields at the type's defaults are left out.
    const std::unique_ptr<Component> defaults = type->createComponent();
    const void* self = type->componentSelf(const_cast<Component&>(c));
    const void* fresh = type->componentSelf(*defaults);
    for (const FieldAccess& f : type->fields) {
      try {
        Json value = f.write(self, &m_ctx);
        // The comparison is made on the JSON form, so field types need no equality operator of
        // their own.
        if (value != f.write(fresh, &m_ctx)) j[f.name] = std::move(value);
      } catch (const std::exception& e) {
        throw EngineError("'" + c.object().name() + "': " + type->name + "." + f.name + ": " + e.what());
      }
    }
    return j;
  }

  // A template instance is written as its template: nothing may have been added below its root.
  void checkTemplateParts(const SceneObject& root) {
    // Parts made by the template are not written, so an addition among them would be lost
    // silently; this check makes it an error instead.
    for (const SceneObject* part : root.children())
      if (part->isAlive() && madeByTemplate(*part, root)) checkPart(*part, root, {root.m_instanceId});
  }
  // `instances` holds the numbers that count as made by a template at this point. It is passed by
  // value, so a nested instance's number is accepted within its own branch and not in its
  // siblings. With root 2 and nested instance 1, marks 2 and 1 pass inside the nested one, while
  // an object added later, marked 0, is refused.
  void checkPart(const SceneObject& o, const SceneObject& root, std::vector<std::uint64_t> instances) {
    if (o.m_template) instances.push_back(o.m_instanceId);
    const auto made = [&](std::uint64_t partOf) {
      return std::find(instances.begin(), instances.end(), partOf) != instances.end();
    };
    const auto refuse = [&](const std::string& what) {
      throw EngineError(what + " was added inside the template instance '" + root.name() +
                        "', below its root: " + "data cannot hold it");
    };
    for (const auto& c : o.components())
      if (c->isAlive() && !made(c->m_partOf)) refuse("the component " + c->typeName() + " on '" + o.name() + "'");
    for (const SceneObject* child : o.children()) {
      if (!child->isAlive()) continue;
      if (!made(child->m_partOf)) refuse("the object '" + child->name() + "'");
      checkPart(*child, root, instances);
    }
  }

  std::vector<const SceneObject*> m_entries;  // in writing order
  std::set<const SceneObject*> m_collected;
  SaveContext m_ctx;
};

Json SceneData::write(std::span<SceneObject* const> roots) const {
  Writer writer(roots);
  Json list = Json::array();
  // Roots whose removal was requested are skipped, as in collect, so the list can be shorter than
  // `roots`.
  for (const SceneObject* r : roots)
    if (r->isAlive()) list.push_back(writer.object(*r));
  return list;
}

Json SceneData::writeObject(SceneObject& root) const {
  SceneObject* roots[] = {&root};
  Json list = write(roots);
  // The list is empty only when the root is no longer alive, as write() skips such roots.
  if (list.empty()) throw EngineError("'" + root.name() + "' is being removed: there is nothing to write");
  return list.front();
}

// A braced list holding one pair that starts with a string becomes a JSON object, which gives the
// {"objects": [...]} form buildScene accepts.
Json SceneData::writeScene(std::span<SceneObject* const> roots) const { return Json{{"objects", write(roots)}}; }

}  // namespace engine
