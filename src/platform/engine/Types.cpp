#include "platform/engine/Types.h"

#include "platform/engine/Runtime.h"

namespace engine {

TypeRegistry& types() {
  static TypeRegistry registry;
  return registry;
}

TypeInfo& TypeRegistry::add(const std::string& name, std::type_index type) {
  auto& slot = m_byName[name];
  if (!slot) slot = std::make_unique<TypeInfo>();
  *slot = TypeInfo{};
  slot->name = name;
  slot->type = type;
  m_byType[type] = slot.get();
  return *slot;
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

void TypeInfo::setField(void* self, std::string_view field, const Json& value, LoadContext* ctx) const {
  auto it = fields.find(field);
  if (it == fields.end()) throw EngineError("type '" + name + "' has no field '" + std::string(field) + "'");
  try {
    it->second(self, value, ctx);
  } catch (const std::exception& e) {
    throw EngineError(name + "." + std::string(field) + ": " + e.what());
  }
}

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

void throwFieldError(const Json& j, const char* expected) {
  throw EngineError(std::string("expected ") + expected + ", found " + j.dump());
}

LoadContext& requireContext(LoadContext* ctx, const Json& j) {
  if (!ctx) throw EngineError("a reference cannot be used here: " + j.dump());
  return *ctx;
}

Assets& assetsOf(Runtime& runtime) { return runtime.assets(); }

namespace {
std::vector<float> floats(const Json& j, std::size_t minCount, std::size_t maxCount) {
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) throwFieldError(j, "a list of numbers");
  std::vector<float> v;
  for (const auto& e : j) {
    if (!e.is_number()) throwFieldError(j, "a list of numbers");
    v.push_back(e.get<float>());
  }
  return v;
}
}  // namespace

void FieldReader<Vec2>::read(const Json& j, Vec2& out, LoadContext*) {
  auto v = floats(j, 2, 2);
  out = {v[0], v[1]};
}

void FieldReader<Vec3>::read(const Json& j, Vec3& out, LoadContext*) {
  auto v = floats(j, 3, 3);
  out = {v[0], v[1], v[2]};
}

void FieldReader<Quat>::read(const Json& j, Quat& out, LoadContext*) {
  if (j.is_object() && j.contains("euler")) {
    auto v = floats(j["euler"], 3, 3);
    out = Quat::euler(v[0], v[1], v[2]);
    return;
  }
  auto v = floats(j, 4, 4);
  out = Quat{v[0], v[1], v[2], v[3]}.normalized();
}

void FieldReader<Color>::read(const Json& j, Color& out, LoadContext*) {
  auto v = floats(j, 3, 4);
  out = {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
}

void FieldReader<Ref<SceneObject>>::read(const Json& j, Ref<SceneObject>& out, LoadContext* ctx) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  if (!j.is_string()) throwFieldError(j, "an object id");
  out = &requireContext(ctx, j).object(j.get<std::string>());
}

void FieldReader<TemplateRef>::read(const Json& j, TemplateRef& out, LoadContext* ctx) {
  if (j.is_null()) {
    out = {};
    return;
  }
  if (!j.is_string()) throwFieldError(j, "a template name");
  out.value = &requireContext(ctx, j).runtime().templateNamed(j.get<std::string>());
}

void FieldReader<PersistentCall>::read(const Json& j, PersistentCall& out, LoadContext* ctx) {
  if (!j.is_object() || !j.contains("component") || !j.contains("method"))
    throwFieldError(j, "a call {\"target\", \"component\", \"method\", \"argument\"}");
  out.componentType = j["component"].get<std::string>();
  out.method = j["method"].get<std::string>();
  out.argument = j.value("argument", Json());
  const TypeInfo& type = types().require(out.componentType);
  if (!type.methods.count(out.method))
    throw EngineError("type '" + out.componentType + "' has no bindable method '" + out.method + "'");
  out.hasTarget = j.contains("target");
  if (out.hasTarget) {
    FieldReader<Ref<SceneObject>>::read(j["target"], out.target, ctx);
    Component* found = nullptr;
    for (const auto& c : out.target->components())
      if (type.componentSelf(*c)) found = found ? found : c.get();
    if (!found) throw EngineError("object '" + out.target->name() + "' has no " + out.componentType);
  }
}

void PersistentCall::invoke(Runtime& runtime) const {
  const TypeInfo& type = types().require(componentType);
  Component* c = nullptr;
  if (hasTarget) {
    for (const auto& comp : target->components())  // throws when the target is gone
      if (!c && comp->isAlive() && type.componentSelf(*comp)) c = comp.get();
  } else {
    c = runtime.findComponentOfType(type, true);
  }
  if (!c) throw EngineError("no " + componentType + " to call " + method + " on");
  type.methods.at(method)(type.componentSelf(*c), argument, runtime);
}

}  // namespace engine
