/*
 * Holds the registered types and enumerations and converts field values between JSON and C++. When
 * data is read, setField finds the field's accessor, and the codecs below turn the JSON into the
 * value, asking the LoadContext for whatever is named by id; writing goes the other way through a
 * SaveContext. Errors are thrown where the bad value is met and gain the type and field name in
 * setField. Types have to be registered before data or bound calls that name them are used.
 */
#include "platform/engine/Types.h"

#include <charconv>
#include <cstdlib>

#include "platform/engine/Runtime.h"
#include "platform/engine/SceneData.h"

namespace engine {

TypeRegistry& types() {
  // Built on the first call, so it is ready even for callers that run during static
  // initialization.
  static TypeRegistry registry;
  return registry;
}

void TypeRegistry::registerModule(std::string_view module, const std::function<void(TypeRegistry&)>& registration) {
  if (m_modules.count(module)) return;
  // Marked before the registration runs, so modules that register each other end here instead of
  // recursing forever.
  m_modules.emplace(module);
  registration(*this);
}

TypeInfo& TypeRegistry::add(std::string name, std::type_index type) {
  // Both checks come before the first insertion, so a refused type leaves neither index changed.
  if (m_byName.count(name)) throw EngineError("the type name '" + name + "' is registered twice");
  if (const TypeInfo* other = find(type))
    throw EngineError("the type registered as '" + other->name + "' is registered again as '" + name + "'");
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = type;
  // The TypeInfo lives on the heap, so the pointer in the type index and the returned reference
  // stay valid as more types are added.
  TypeInfo& stored = *m_byName.emplace(std::move(name), std::move(info)).first->second;
  m_byType[type] = &stored;
  return stored;
}

void TypeRegistry::addEnumeration(std::type_index type, std::map<std::string, long long, std::less<>> names) {
  if (m_enums.count(type)) throw EngineError("the enumeration " + readableTypeName(type) + " is registered twice");
  m_enums.emplace(type, std::move(names));
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
  auto it = m_byType.find(type);
  return it == m_byType.end() ? nullptr : it->second;
}

const TypeInfo& TypeRegistry::require(std::string_view name) const {
  if (const TypeInfo* t = find(name)) return *t;
  throw EngineError("unknown type '" + std::string(name) + "'");
}

long long TypeRegistry::enumValue(std::type_index type, std::string_view name) const {
  auto e = m_enums.find(type);
  if (e != m_enums.end())
    if (auto v = e->second.find(name); v != e->second.end()) return v->second;
  throw EngineError("unknown enumeration value '" + std::string(name) + "'");
}

// An unknown type or value gives an empty text, where enumValue throws. If two names share a
// value, the first in the table's order is returned.
std::string TypeRegistry::enumName(std::type_index type, long long value) const {
  auto e = m_enums.find(type);
  if (e == m_enums.end()) return {};
  for (const auto& [name, v] : e->second)
    if (v == value) return name;
  return {};
}

const FieldAccess* TypeInfo::field(std::string_view fieldName) const {
  for (const FieldAccess& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

void TypeInfo::setField(void* self, std::string_view fieldName, const Json& value, LoadContext* ctx) const {
  const FieldAccess* f = field(fieldName);
  if (!f) throw EngineError("type '" + name + "' has no field '" + std::string(fieldName) + "'");
  // Every std::exception is rethrown as an EngineError with the place in front, for example
  // "Door.offset: expected a list of numbers, found 5".
  try {
    f->read(self, value, ctx);
  } catch (const std::exception& e) {
    throw EngineError(name + "." + std::string(fieldName) + ": " + e.what());
  }
}

// A shared id is no error by itself; object() refuses it only when something refers to it. The
// null entry also stays when a third object brings the same id.
void LoadContext::addObject(const std::string& id, SceneObject& o) {
  auto [it, inserted] = m_ids.emplace(id, &o);
  if (!inserted) it->second = nullptr;  // two objects share the id: referring to it is an error
}

SceneObject& LoadContext::object(std::string_view id) const {
  auto it = m_ids.find(id);
  if (it == m_ids.end()) throw EngineError("no object with id '" + std::string(id) + "' in " + m_source);
  if (!it->second) throw EngineError("id '" + std::string(id) + "' names several objects in " + m_source);
  return *it->second;
}

const std::string& SaveContext::idOf(const SceneObject& o) const {
  auto it = m_ids.find(&o);
  if (it == m_ids.end()) throw EngineError("a reference to '" + o.name() + "', which is not among the objects written");
  return it->second;
}

void throwFieldError(const Json& j, const char* expected) {
  // Data may be long: the message shows its beginning.
  std::string found = j.dump();
  // 77 characters and the three dots make 80 in all.
  if (found.size() > 80) found = found.substr(0, 77) + "...";
  throw EngineError(std::string("expected ") + expected + ", found " + found);
}

// For 0.1f the text is "0.1" and the result is the double 0.1, so the file shows 0.1 and not
// 0.10000000149011612.
Json floatJson(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  *end = '\0';
  // strtod follows the C locale: where the decimal sign is a comma it stops at the point and reads
  // 0. The comparison below then fails and the exact double is written.
  const double shortest = std::strtod(text, nullptr);
  // Read back through a double: keep the shortest form only when it gives the same float.
  return static_cast<float>(shortest) == value ? Json(shortest) : Json(static_cast<double>(value));
}

Json argumentJson(const CallArgument& argument) {
  return std::visit(
      [](const auto& v) -> Json {
        // Decided at compile time, because the lambda is instantiated for each kind and monostate
        // has no JSON form of its own. callArgument turns the null back into "no argument".
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
          return nullptr;
        else
          return v;
      },
      argument);
}

CallArgument callArgument(const Json& j) {
  if (j.is_null()) return std::monostate{};
  if (j.is_boolean()) return j.get<bool>();
  // Has to come before is_number, which is true for whole numbers too: 1 becomes an integer
  // argument, 1.0 a double.
  if (j.is_number_integer()) return numberAs<std::int64_t>(j);
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) return j.get<std::string>();
  throwFieldError(j, "an argument that is a boolean, a number or a text");
}

// `j` serves only the message. Plain values are read without a context; references by id or
// template name need one.
LoadContext& requireContext(LoadContext* ctx, const Json& j) {
  if (!ctx) throw EngineError("a reference cannot be used here: " + j.dump());
  return *ctx;
}

SaveContext& requireContext(SaveContext* ctx) {
  if (!ctx) throw EngineError("a reference cannot be written here");
  return *ctx;
}

Assets& assetsOf(Runtime& runtime) { return runtime.assets(); }

namespace {

// Both limits are inclusive. Callers index the result without further checks, relying on minCount.
std::vector<float> floats(const Json& j, std::size_t minCount, std::size_t maxCount) {
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) throwFieldError(j, "a list of numbers");
  std::vector<float> v;
  for (const auto& e : j) v.push_back(numberAs<float>(e));
  return v;
}

Json floatList(std::initializer_list<float> values) {
  Json list = Json::array();
  for (float v : values) list.push_back(floatJson(v));
  return list;
}

}  // namespace

void FieldCodec<Vec2>::read(const Json& j, Vec2& out, LoadContext*) {
  auto v = floats(j, 2, 2);
  out = {v[0], v[1]};
}
Json FieldCodec<Vec2>::write(Vec2 v, SaveContext*) { return floatList({v.x, v.y}); }

void FieldCodec<Vec3>::read(const Json& j, Vec3& out, LoadContext*) {
  auto v = floats(j, 3, 3);
  out = {v[0], v[1], v[2]};
}
Json FieldCodec<Vec3>::write(Vec3 v, SaveContext*) { return floatList({v.x, v.y, v.z}); }

void FieldCodec<Quat>::read(const Json& j, Quat& out, LoadContext*) {
  if (j.is_object()) {
    // Requires "euler" to be the only key, so a stray key beside it is refused and not ignored.
    if (j.size() != 1 || !j.contains("euler")) throwFieldError(j, "a rotation [x, y, z, w] or {\"euler\": [x, y, z]}");
    auto v = floats(j["euler"], 3, 3);
    out = Quat::euler(v[0], v[1], v[2]);
    return;
  }
  auto v = floats(j, 4, 4);
  // Normalized because hand-written values may not have length 1: [0, 0, 0, 2] becomes (0, 0, 0,
  // 1).
  out = Quat{v[0], v[1], v[2], v[3]}.normalized();
}
Json FieldCodec<Quat>::write(Quat q, SaveContext*) { return floatList({q.x, q.y, q.z, q.w}); }

void FieldCodec<Color>::read(const Json& j, Color& out, LoadContext*) {
  auto v = floats(j, 3, 4);
  // Alpha may be left out and is then opaque: [1, 0, 0] gives (1, 0, 0, 1).
  out = {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
}
Json FieldCodec<Color>::write(Color c, SaveContext*) { return floatList({c.r, c.g, c.b, c.a}); }

void FieldCodec<Ref<SceneObject>>::read(const Json& j, Ref<SceneObject>& out, LoadContext* ctx) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  if (!j.is_string()) throwFieldError(j, "an object id");
  // The id must already be in the context, so all objects of the data have to be added before
  // fields that refer to them are read.
  out = &requireContext(ctx, j).object(j.get<std::string>());
}
Json FieldCodec<Ref<SceneObject>>::write(const Ref<SceneObject>& ref, SaveContext* ctx) {
  const SceneObject* o = ref.getOrNull();
  // A reference that yields no object is written as null and needs no context.
  return o ? Json(requireContext(ctx).idOf(*o)) : Json(nullptr);
}

void FieldCodec<TemplateRef>::read(const Json& j, TemplateRef& out, LoadContext* ctx) {
  if (j.is_null()) {
    out = {};
    return;
  }
  if (!j.is_string()) throwFieldError(j, "a template name");
  // Goes through templateNamed, so a template file that is missing or broken is reported while the
  // field is read, not at the first instantiation.
  out.value = &requireContext(ctx, j).runtime().templateNamed(j.get<std::string>());
}
Json FieldCodec<TemplateRef>::write(const TemplateRef& ref, SaveContext*) {
  return ref ? Json(ref.value->name()) : Json(nullptr);
}

// Checks type, method and target while loading, so a misspelled name fails here and not when the
// call is made.
void FieldCodec<PersistentCall>::read(const Json& j, PersistentCall& out, LoadContext* ctx) {
  static constexpr const char* kShape = "a call {\"target\", \"component\", \"method\", \"argument\"}";
  if (!j.is_object() || !j.contains("component") || !j.contains("method")) throwFieldError(j, kShape);
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "argument")
      throwFieldError(j, kShape);
  readField(j["component"], out.componentType, ctx);
  readField(j["method"], out.method, ctx);
  out.argument = callArgument(j.value("argument", Json()));
  const TypeInfo& type = types().require(out.componentType);
  if (!type.methods.count(out.method))
    throw EngineError("type '" + out.componentType + "' has no bindable method '" + out.method + "'");
  // The key alone counts: "target": null is refused below and does not become a call without a
  // target.
  out.hasTarget = j.contains("target");
  // Clears a target that `out` may hold from before, so it cannot remain in a call without one.
  out.target = nullptr;
  if (out.hasTarget) {
    readField(j["target"], out.target, ctx);
    if (!out.target) throwFieldError(j, "a call whose target is an object id");
    bool found = false;
    // The target's components must be attached by now, so a build has to create them before it
    // sets fields like this one.
    for (const auto& c : out.target->components()) found = found || (c->isAlive() && type.componentSelf(*c));
    if (!found) throw EngineError("object '" + out.target->name() + "' has no " + out.componentType);
  }
}

Json FieldCodec<PersistentCall>::write(const PersistentCall& call, SaveContext* ctx) {
  Json j = Json::object();
  if (call.hasTarget) {
    // Writing it without a target would change its meaning: when read, it would call the first
    // component of the type found in the scenes.
    if (!call.target)
      throw EngineError("a bound call to " + call.componentType + "." + call.method + " whose target object is gone");
    j["target"] = writeField(call.target, ctx);
  }
  j["component"] = call.componentType;
  j["method"] = call.method;
  // Left out when there is none; read() takes a missing argument as null, which gives the same
  // empty value.
  if (!std::holds_alternative<std::monostate>(call.argument)) j["argument"] = argumentJson(call.argument);
  return j;
}

void PersistentCall::invoke(Runtime& runtime) const {
  // Looks everything up anew at each call, so components added or removed since loading are taken
  // into account.
  const TypeInfo& type = types().require(componentType);
  Component* c = nullptr;
  if (hasTarget) {
    for (const auto& comp : target->components())  // throws when the target is gone
      if (!c && comp->isAlive() && type.componentSelf(*comp)) c = comp.get();
  } else {
    c = runtime.findComponentOfType(type, true);
  }
  if (!c) throw EngineError("no " + componentType + " to call " + method + " on");
  // The argument is handed over as stored; fitting it to the method's parameter is up to the bound
  // function.
  type.methods.at(method)(type.componentSelf(*c), argument);
}

}  // namespace engine
