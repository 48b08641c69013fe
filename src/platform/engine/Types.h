#pragma once
// The type registry and the field codecs. The registry maps the type names used in scene and
// asset data to factories, to the fields that data may set and to the methods that data may bind
// (button clicks and the like); each field is read from data and written back by the codec of its
// C++ type. Only registration code (the Registration.cpp files) and the engine's scene data
// include this header, so component headers read as their data model, free of the JSON library.
//
//   engine::types().registerModule("core", [](engine::TypeRegistry& t) {
//     t.component<GoToSceneButton>("GoToSceneButton")
//         .field("sceneName", &GoToSceneButton::sceneName)
//         .method("OnButtonClick", &GoToSceneButton::OnButtonClick);
//   });
//
// A field of a value type of its own needs a FieldCodec<T> specialisation, placed where only
// registration code sees it:
//   static void read(const Json&, T&, LoadContext*);  // throws EngineError for a bad value
//   static Json write(const T&, SaveContext*);         // throws EngineError when data cannot hold it
// A null context means that references cannot be used there (method arguments).
// A method that does not say how it fails does not fail.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Error.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SceneRefs.h"
#include "platform/engine/SharedAsset.h"

namespace engine {

// Objects keep their keys in the order written: data is read and written by people too.
using Json = nlohmann::ordered_json;

class Runtime;

// Resolves the object ids of one scene or template file while its fields are read.
class LoadContext {
 public:
  LoadContext(Runtime& runtime, std::string source) : m_runtime(runtime), m_source(std::move(source)) {}
  Runtime& runtime() const { return m_runtime; }
  const std::string& source() const { return m_source; }
  void addObject(const std::string& id, SceneObject& o);
  // Throws EngineError for an id that names no object, or several, of the file.
  SceneObject& object(std::string_view id) const;

 private:
  Runtime& m_runtime;
  std::string m_source;
  std::map<std::string, SceneObject*, std::less<>> m_ids;  // null: ambiguous
};

// The ids of the objects being written, for the references among them.
class SaveContext {
 public:
  // Throws EngineError when `o` is not one of the objects written: data names only objects of
  // its own file.
  const std::string& idOf(const SceneObject& o) const;
  void addObject(const SceneObject& o, std::string id) { m_ids[&o] = std::move(id); }

 private:
  std::map<const SceneObject*, std::string> m_ids;
};

template <class T>
struct FieldCodec;

template <class T>
void readField(const Json& j, T& out, LoadContext* ctx) {
  FieldCodec<T>::read(j, out, ctx);
}
template <class T>
Json writeField(const T& value, SaveContext* ctx) {
  return FieldCodec<T>::write(value, ctx);
}

// The data of a bound call's argument, and back; callArgument throws EngineError for data that
// is not a boolean, a number or a text.
Json argumentJson(const CallArgument& argument);
CallArgument callArgument(const Json& j);

struct FieldAccess {
  std::string name;
  std::function<void(void* self, const Json&, LoadContext*)> read;
  std::function<Json(const void* self, SaveContext*)> write;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> createComponent;
  std::function<std::unique_ptr<SharedAsset>()> createAsset;
  std::function<void*(Component&)> componentSelf;  // null when not an instance
  std::function<void*(SharedAsset&)> assetSelf;
  std::vector<FieldAccess> fields;  // in registration order
  std::map<std::string, std::function<void(void* self, const CallArgument&)>, std::less<>> methods;

  // Null when the type has no such field.
  const FieldAccess* field(std::string_view name) const;
  // Throws EngineError "<Type>.<field>: ..." for an unknown field or a bad value.
  void setField(void* self, std::string_view field, const Json& value, LoadContext* ctx) const;
};

class TypeRegistry {
 public:
  template <class T>
  class Builder {
   public:
    Builder(TypeRegistry& registry, TypeInfo& info) : m_registry(registry), m_info(info) {}

    // Throws EngineError when the type has a field of that name already, or for the names a
    // component entry of scene data uses itself ("type", "enabled").
    template <class F, class Owner>
    Builder& field(std::string name, F Owner::*member) {
      static_assert(std::is_base_of_v<Owner, T>);
      if (m_info.field(name)) throw EngineError("type '" + m_info.name + "' has two fields '" + name + "'");
      if (name == "type" || name == "enabled")
        throw EngineError("type '" + m_info.name + "' cannot have a field '" + name + "': data uses that name");
      m_info.fields.push_back(
          {std::move(name),
           [member](void* self, const Json& j, LoadContext* ctx) { readField(j, static_cast<T*>(self)->*member, ctx); },
           [member](const void* self, SaveContext* ctx) {
             return writeField(static_cast<const T*>(self)->*member, ctx);
           }});
      return *this;
    }
    template <class Owner>
    Builder& method(std::string name, void (Owner::*m)()) {
      addMethod(std::move(name), [m](void* self, const CallArgument&) { (static_cast<T*>(self)->*m)(); });
      return *this;
    }
    template <class Owner, class A>
    Builder& method(std::string name, void (Owner::*m)(A)) {
      addMethod(std::move(name), [m](void* self, const CallArgument& arg) {
        std::decay_t<A> value{};
        readField(argumentJson(arg), value, nullptr);
        (static_cast<T*>(self)->*m)(value);
      });
      return *this;
    }

   private:
    void addMethod(std::string name, std::function<void(void*, const CallArgument&)> call) {
      if (m_info.methods.count(name)) throw EngineError("type '" + m_info.name + "' has two methods '" + name + "'");
      m_info.methods.emplace(std::move(name), std::move(call));
    }
    TypeRegistry& m_registry;
    TypeInfo& m_info;
  };

  // Runs `registration` the first time a module of that name is registered; later calls do
  // nothing, so every user may ask for the modules it needs. Exceptions pass on.
  void registerModule(std::string_view module, const std::function<void(TypeRegistry&)>& registration);

  // Strict: each throws EngineError when the name, or the C++ type, is registered already.
  template <class T>
  Builder<T> component(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo& info = add(std::move(name), typeid(T));
    info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
    info.componentSelf = [](Component& c) -> void* { return dynamic_cast<T*>(&c); };
    return Builder<T>(*this, info);
  }
  template <class T>
  Builder<T> asset(std::string name) {
    static_assert(std::is_base_of_v<SharedAsset, T>);
    TypeInfo& info = add(std::move(name), typeid(T));
    info.createAsset = [] { return std::unique_ptr<SharedAsset>(new T()); };
    info.assetSelf = [](SharedAsset& a) -> void* { return dynamic_cast<T*>(&a); };
    return Builder<T>(*this, info);
  }
  template <class E>
  void enumeration(std::initializer_list<std::pair<const char*, E>> values) {
    std::map<std::string, long long, std::less<>> names;
    for (auto& [n, v] : values) names[n] = static_cast<long long>(v);
    addEnumeration(typeid(E), std::move(names));
  }

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  // Throws EngineError "unknown type '<name>'".
  const TypeInfo& require(std::string_view name) const;
  // Enumeration value by name; throws EngineError when the name is unknown.
  long long enumValue(std::type_index type, std::string_view name) const;
  // The first registered name of the value; empty when it has none.
  std::string enumName(std::type_index type, long long value) const;

 private:
  TypeInfo& add(std::string name, std::type_index type);
  void addEnumeration(std::type_index type, std::map<std::string, long long, std::less<>> names);
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> m_byName;
  std::map<std::type_index, TypeInfo*> m_byType;
  std::map<std::type_index, std::map<std::string, long long, std::less<>>> m_enums;
  std::set<std::string, std::less<>> m_modules;
};

// The registry every runtime reads; subsystems register into it once at start.
TypeRegistry& types();

// ---- codecs of plain values ----

[[noreturn]] void throwFieldError(const Json& j, const char* expected);

// A float as the shortest decimal that reads back as the same float.
Json floatJson(float value);
// A number of data as T: throws EngineError when it is not a number, not whole for an integer
// type, or out of T's range.
template <class T>
T numberAs(const Json& j);

template <>
struct FieldCodec<bool> {
  static void read(const Json& j, bool& out, LoadContext*) {
    if (!j.is_boolean()) throwFieldError(j, "a boolean");
    out = j.get<bool>();
  }
  static Json write(bool value, SaveContext*) { return value; }
};
template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) struct FieldCodec<T> {
  static void read(const Json& j, T& out, LoadContext*) { out = numberAs<T>(j); }
  static Json write(T value, SaveContext*) {
    if constexpr (std::is_same_v<T, float>)
      return floatJson(value);
    else
      return value;
  }
};
// By name, or by number within the underlying type's range; written by name when it has one.
template <class E>
requires std::is_enum_v<E>
struct FieldCodec<E> {
  static void read(const Json& j, E& out, LoadContext*) {
    if (j.is_string())
      out = static_cast<E>(types().enumValue(typeid(E), j.get<std::string>()));
    else if (j.is_number())
      out = static_cast<E>(numberAs<std::underlying_type_t<E>>(j));
    else
      throwFieldError(j, "an enumeration name or number");
  }
  static Json write(E value, SaveContext*) {
    const auto number = static_cast<std::underlying_type_t<E>>(value);
    std::string name = types().enumName(typeid(E), static_cast<long long>(number));
    return name.empty() ? Json(number) : Json(std::move(name));
  }
};
template <>
struct FieldCodec<std::string> {
  static void read(const Json& j, std::string& out, LoadContext*) {
    if (!j.is_string()) throwFieldError(j, "a text");
    out = j.get<std::string>();
  }
  static Json write(const std::string& value, SaveContext*) { return value; }
};
template <>
struct FieldCodec<Vec2> {
  static void read(const Json& j, Vec2& out, LoadContext*);
  static Json write(Vec2 v, SaveContext*);
};
template <>
struct FieldCodec<Vec3> {
  static void read(const Json& j, Vec3& out, LoadContext*);
  static Json write(Vec3 v, SaveContext*);
};
// [x, y, z, w], or {"euler": [x, y, z]} in degrees; written as [x, y, z, w].
template <>
struct FieldCodec<Quat> {
  static void read(const Json& j, Quat& out, LoadContext*);
  static Json write(Quat q, SaveContext*);
};
// [r, g, b] or [r, g, b, a], components 0..1; written with its alpha.
template <>
struct FieldCodec<Color> {
  static void read(const Json& j, Color& out, LoadContext*);
  static Json write(Color c, SaveContext*);
};
template <class T>
struct FieldCodec<std::vector<T>> {
  static void read(const Json& j, std::vector<T>& out, LoadContext* ctx) {
    if (!j.is_array()) throwFieldError(j, "a list");
    out.clear();
    for (const auto& e : j) {
      T v{};
      readField(e, v, ctx);
      out.push_back(std::move(v));
    }
  }
  static Json write(const std::vector<T>& values, SaveContext* ctx) {
    Json list = Json::array();
    for (const T& v : values) list.push_back(writeField(v, ctx));
    return list;
  }
};

// ---- codecs of references (need the file's ids) ----

LoadContext& requireContext(LoadContext* ctx, const Json& j);
SaveContext& requireContext(SaveContext* ctx);
Assets& assetsOf(Runtime& runtime);

// An object id of the same file, or null for none.
template <>
struct FieldCodec<Ref<SceneObject>> {
  static void read(const Json& j, Ref<SceneObject>& out, LoadContext* ctx);
  static Json write(const Ref<SceneObject>& ref, SaveContext* ctx);
};
// The first component of type T on the object with the given id.
template <class T>
requires std::is_base_of_v<Component, T>
struct FieldCodec<Ref<T>> {
  static void read(const Json& j, Ref<T>& out, LoadContext* ctx) {
    Ref<SceneObject> obj;
    FieldCodec<Ref<SceneObject>>::read(j, obj, ctx);
    if (!obj) {
      out = nullptr;
      return;
    }
    T* c = obj->getComponent<T>();
    if (!c) throw EngineError("object '" + obj->name() + "' has no component " + readableTypeName(typeid(T)));
    out = c;
  }
  static Json write(const Ref<T>& ref, SaveContext* ctx) {
    T* c = ref.getOrNull();
    if (!c) return nullptr;
    if (c->object().template getComponent<T>() != c)
      throw EngineError("a reference to a second " + readableTypeName(typeid(T)) + " on '" + c->object().name() +
                        "', which data cannot name");
    return FieldCodec<Ref<SceneObject>>::write(Ref<SceneObject>(c->object()), ctx);
  }
};
template <>
struct FieldCodec<TemplateRef> {
  static void read(const Json& j, TemplateRef& out, LoadContext* ctx);
  static Json write(const TemplateRef& ref, SaveContext*);
};
// A shared asset by name.
template <class T>
requires std::is_base_of_v<SharedAsset, T>
struct FieldCodec<T*> {
  static void read(const Json& j, T*& out, LoadContext* ctx) {
    if (j.is_null()) {
      out = nullptr;
      return;
    }
    if (!j.is_string()) throwFieldError(j, "a shared asset name");
    out = &assetsOf(requireContext(ctx, j).runtime()).template load<T>(j.get<std::string>());
  }
  static Json write(const T* asset, SaveContext*) { return asset ? Json(asset->assetName()) : Json(nullptr); }
};
// {"target": id (optional), "component": type, "method": name, "argument": value (optional)}
template <>
struct FieldCodec<PersistentCall> {
  static void read(const Json& j, PersistentCall& out, LoadContext* ctx);
  static Json write(const PersistentCall& call, SaveContext* ctx);
};

// ---- numbers ----

template <class T>
T numberAs(const Json& j) {
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
  if (!j.is_number()) throwFieldError(j, "a number");
  if constexpr (std::is_floating_point_v<T>) {
    const double v = j.get<double>();
    if (!(v >= -static_cast<double>(std::numeric_limits<T>::max()) &&
          v <= static_cast<double>(std::numeric_limits<T>::max())))
      throwFieldError(j, "a number in range");
    return static_cast<T>(v);
  } else {
    // Whole numbers only; a number written with a fraction part of 0 counts as whole.
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) throwFieldError(j, "a whole number in range");
      return static_cast<T>(v);
    }
    if (j.is_number_integer()) {
      const auto v = j.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<T>) {
        if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max())
          throwFieldError(j, "a whole number in range");
      } else {
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
          throwFieldError(j, "a whole number in range");
      }
      return static_cast<T>(v);
    }
    const double v = j.get<double>();
    const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);  // exact, beyond the largest T
    const double lowest = std::is_signed_v<T> ? -limit : 0.0;
    if (!(v >= lowest && v < limit) || std::trunc(v) != v) throwFieldError(j, "a whole number in range");
    return static_cast<T>(v);
  }
}

}  // namespace engine
