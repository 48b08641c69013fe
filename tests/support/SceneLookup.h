#pragma once
// Scene objects by name for tests, inactive ones included, and the components on them. Both
// throw std::runtime_error when there is none, so a test fails with the name it looked for.
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/Runtime.h"

namespace testsupport {

inline engine::SceneObject* findNamed(const engine::Runtime& rt, std::string_view name) {
  for (const auto& o : rt.objects())
    if (o->isAlive() && o->name() == name) return o.get();
  return nullptr;
}

inline engine::SceneObject& objectNamed(const engine::Runtime& rt, std::string_view name) {
  if (engine::SceneObject* o = findNamed(rt, name)) return *o;
  throw std::runtime_error("no object " + std::string(name));
}

template <class T>
T& componentOn(const engine::Runtime& rt, std::string_view name) {
  if (T* c = objectNamed(rt, name).getComponent<T>()) return *c;
  throw std::runtime_error("no such component on " + std::string(name));
}

}  // namespace testsupport
