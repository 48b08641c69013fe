#pragma once
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/engine/Error.h"

namespace engine {

class Runtime;

// A data object that lives outside every scene, one instance per name for the whole run.
class SharedAsset {
 public:
  virtual ~SharedAsset() = default;
  const std::string& assetName() const { return m_name; }

 protected:
  friend class Assets;
  // Called after the stored values have been applied.
  virtual void afterLoad() {}
  // Called once, when the instance comes into being (after afterLoad).
  virtual void onCreated() {}

 private:
  std::string m_name;
};

// Shared assets by name, created on first load from `assets/shared/<name>.json` (defaults when
// the file does not exist): {"type": "RegisteredTypeName", "<field>": value, ...}.
class Assets {
 public:
  explicit Assets(Runtime& runtime) : m_runtime(runtime) {}

  // The instance of that name, created on first load. Throws EngineError when its stored values
  // cannot be read or set, or when the name belongs to an instance of another type; an exception
  // of its hooks passes on. Nothing of a failed load is kept: the next load tries again.
  template <class T>
  T& load(const std::string& name) {
    SharedAsset& a = loadAny(name, typeid(T), [] { return std::unique_ptr<SharedAsset>(new T()); });
    auto* t = dynamic_cast<T*>(&a);
    if (!t) throw EngineError("shared asset '" + name + "' is not a " + readableTypeName(typeid(T)));
    return *t;
  }

 private:
  SharedAsset& loadAny(const std::string& name, const std::type_info& type,
                       std::unique_ptr<SharedAsset> (*makeDefault)());
  Runtime& m_runtime;
  std::map<std::string, std::unique_ptr<SharedAsset>, std::less<>> m_assets;
};

}  // namespace engine
