#pragma once
// The type registry: maps the type names used in scene and asset data to factories, to the
// fields that data may set and to the methods that data may bind (button clicks and the like).
//
//   engine::types().component<GoToSceneButton>("GoToSceneButton")
//       .field("sceneName", &GoToSceneButton::sceneName)
//       .method("OnButtonClick", &GoToSceneButton::OnButtonClick);
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Error.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SharedAsset.h"

namespace engine {

using Json = nlohmann::json;

class Runtime;
class SceneObject;
class Template;

// Resolves the object ids of one scene or template file while its fields are read.
class LoadContext {
 public:
  LoadContext(Runtime& runtime, std::string source) : m_runtime(runtime), m_source(std::move(source)) {}
  Runtime& runtime() const { return m_runtime; }
  const std::string& source() const { return m_source; }
  void addObject(const std::string& id, SceneObject& o);
  SceneObject& object(std::string_view id) const;  // throws on unknown or ambiguous ids

 private:
  Runtime& m_runtime;
  std::string m_source;
  std::map<std::string, SceneObject*, std::less<>> m_ids;  // null: ambiguous
};

// A template by name (a scene object tree as data, instantiated afresh each time).
struct TemplateRef {
  const Template* value = nullptr;
  explicit operator bool() const { return value != nullptr; }
};

// A method call bound in data, e.g. a button's click calling UIManger.changeGameState(1).
// Without a target object the first component of the type in the loaded scenes is used.
struct PersistentCall {
  Ref<SceneObject> target;
  bool hasTarget = false;
  std::string componentType;
  std::string method;
  Json argument;
  void invoke(Runtime& runtime) const;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> createComponent;
  std::function<std::unique_ptr<SharedAsset>()> createAsset;
  std::function<void*(Component&)> componentSelf;  // null when not an instance
  std::function<void*(SharedAsset&)> assetSelf;
  std::map<std::string, std::function<void(void* self, const Json&, LoadContext*)>, std::less<>> fields;
  std::map<std::string, std::function<void(void* self, const Json& arg, Runtime&)>, std::less<>> methods;

  void setField(void* self, std::string_view field, const Json& value, LoadContext* ctx) const;
};

template <class T>
struct FieldReader;

// Reads a value of type T from data.
template <class T>
void readField(const Json& j, T& out, LoadContext* ctx) {
  FieldReader<T>::read(j, out, ctx);
}

class TypeRegistry {
 public:
  template <class T>
  class Builder {
   public:
    explicit Builder(TypeInfo& info) : m_info(info) {}
    template <class F, class Owner>
    Builder& field(std::string name, F Owner::*member) {
      static_assert(std::is_base_of_v<Owner, T>);
      m_info.fields[std::move(name)] = [member](void* self, const Json& j, LoadContext* ctx) {
        readField(j, static_cast<T*>(self)->*member, ctx);
      };
      return *this;
    }
    template <class Owner>
    Builder& method(std::string name, void (Owner::*m)()) {
      m_info.methods[std::move(name)] = [m](void* self, const Json&, Runtime&) { (static_cast<T*>(self)->*m)(); };
      return *this;
    }
    template <class Owner, class A>
    Builder& method(std::string name, void (Owner::*m)(A)) {
      m_info.methods[std::move(name)] = [m](void* self, const Json& arg, Runtime&) {
        std::decay_t<A> value{};
        readField(arg, value, nullptr);
        (static_cast<T*>(self)->*m)(value);
      };
      return *this;
    }

   private:
    TypeInfo& m_info;
  };

  template <class T>
  Builder<T> component(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo& info = add(name, typeid(T));
    info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
    info.componentSelf = [](Component& c) -> void* { return dynamic_cast<T*>(&c); };
    return Builder<T>(info);
  }
  template <class T>
  Builder<T> asset(std::string name) {
    static_assert(std::is_base_of_v<SharedAsset, T>);
    TypeInfo& info = add(name, typeid(T));
    info.createAsset = [] { return std::unique_ptr<SharedAsset>(new T()); };
    info.assetSelf = [](SharedAsset& a) -> void* { return dynamic_cast<T*>(&a); };
    return Builder<T>(info);
  }
  template <class E>
  void enumeration(std::initializer_list<std::pair<const char*, E>> values) {
    auto& names = m_enums[typeid(E)];
    for (auto& [n, v] : values) names[n] = static_cast<long long>(v);
  }

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  const TypeInfo& require(std::string_view name) const;
  // Enumeration value by name; throws when the name is unknown.
  long long enumValue(std::type_index type, std::string_view name) const;

 private:
  TypeInfo& add(const std::string& name, std::type_index type);
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> m_byName;
  std::map<std::type_index, TypeInfo*> m_byType;
  std::map<std::type_index, std::map<std::string, long long, std::less<>>> m_enums;
};

// The registry every runtime reads; subsystems register into it once at start.
TypeRegistry& types();

// ---- readers of plain values ----

[[noreturn]] void throwFieldError(const Json& j, const char* expected);

template <>
struct FieldReader<bool> {
  static void read(const Json& j, bool& out, LoadContext*) {
    if (!j.is_boolean()) throwFieldError(j, "a boolean");
    out = j.get<bool>();
  }
};
template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
struct FieldReader<T> {
  static void read(const Json& j, T& out, LoadContext*) {
    if (!j.is_number()) throwFieldError(j, "a number");
    out = j.get<T>();
  }
};
template <class E>
  requires std::is_enum_v<E>
struct FieldReader<E> {
  static void read(const Json& j, E& out, LoadContext*) {
    if (j.is_number_integer()) out = static_cast<E>(j.get<long long>());
    else if (j.is_string()) out = static_cast<E>(types().enumValue(typeid(E), j.get<std::string>()));
    else throwFieldError(j, "an enumeration name or number");
  }
};
template <>
struct FieldReader<std::string> {
  static void read(const Json& j, std::string& out, LoadContext*) {
    if (!j.is_string()) throwFieldError(j, "a text");
    out = j.get<std::string>();
  }
};
template <>
struct FieldReader<Vec2> {
  static void read(const Json& j, Vec2& out, LoadContext*);
};
template <>
struct FieldReader<Vec3> {
  static void read(const Json& j, Vec3& out, LoadContext*);
};
// [x, y, z, w], or {"euler": [x, y, z]} in degrees.
template <>
struct FieldReader<Quat> {
  static void read(const Json& j, Quat& out, LoadContext*);
};
// [r, g, b] or [r, g, b, a], components 0..1.
template <>
struct FieldReader<Color> {
  static void read(const Json& j, Color& out, LoadContext*);
};
template <class T>
struct FieldReader<std::vector<T>> {
  static void read(const Json& j, std::vector<T>& out, LoadContext* ctx) {
    if (!j.is_array()) throwFieldError(j, "a list");
    out.clear();
    for (const auto& e : j) {
      T v{};
      readField(e, v, ctx);
      out.push_back(std::move(v));
    }
  }
};

// ---- readers of references (need the file's ids) ----

LoadContext& requireContext(LoadContext* ctx, const Json& j);
Assets& assetsOf(Runtime& runtime);
template <class T>
T& loadAssetFor(LoadContext& ctx, const std::string& name) {
  return assetsOf(ctx.runtime()).load<T>(name);
}

// An object id of the same file, or null for none.
template <>
struct FieldReader<Ref<SceneObject>> {
  static void read(const Json& j, Ref<SceneObject>& out, LoadContext* ctx);
};
// The component of type T on the object with the given id.
template <class T>
  requires std::is_base_of_v<Component, T>
struct FieldReader<Ref<T>> {
  static void read(const Json& j, Ref<T>& out, LoadContext* ctx) {
    Ref<SceneObject> obj;
    FieldReader<Ref<SceneObject>>::read(j, obj, ctx);
    if (!obj) {
      out = nullptr;
      return;
    }
    T* c = obj->getComponent<T>();
    if (!c) throw EngineError("object '" + obj->name() + "' has no component " + readableTypeName(typeid(T)));
    out = c;
  }
};
template <>
struct FieldReader<TemplateRef> {
  static void read(const Json& j, TemplateRef& out, LoadContext* ctx);
};
// A shared asset by name.
template <class T>
  requires std::is_base_of_v<SharedAsset, T>
struct FieldReader<T*> {
  static void read(const Json& j, T*& out, LoadContext* ctx) {
    if (j.is_null()) {
      out = nullptr;
      return;
    }
    if (!j.is_string()) throwFieldError(j, "a shared asset name");
    out = &loadAssetFor<T>(requireContext(ctx, j), j.get<std::string>());
  }
};
// {"target": id (optional), "component": type, "method": name, "argument": value (optional)}
template <>
struct FieldReader<PersistentCall> {
  static void read(const Json& j, PersistentCall& out, LoadContext* ctx);
};

}  // namespace engine
