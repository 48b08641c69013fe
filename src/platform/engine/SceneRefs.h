#pragma once
// Values that scene data sets on components and that name something else of the data: a template
// by name, and a method call bound in data (a button's click calling UIManger.changeGameState(1)).
#include <cstdint>
#include <string>
#include <variant>

#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"

namespace engine {

class Runtime;
class Template;

// A template by name (a scene object tree as data, instantiated afresh each time).
struct TemplateRef {
  const Template* value = nullptr;
  explicit operator bool() const { return value != nullptr; }
  friend bool operator==(const TemplateRef&, const TemplateRef&) = default;
};

// The argument of a bound call: none, or a value of the kinds data holds (a number in data is a
// whole number or not; an enumeration value is given by name or number).
using CallArgument = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

// A method call bound in data. Without a target object the first component of the type in the
// loaded scenes (inactive ones included) is called, found at the time of the call.
struct PersistentCall {
  Ref<SceneObject> target;
  bool hasTarget = false;
  std::string componentType;
  std::string method;
  CallArgument argument;

  // Throws EngineError when the target object is gone or has no such component, when no
  // component of the type exists, or when the argument does not suit the method; an exception
  // of the called method passes on.
  void invoke(Runtime& runtime) const;
};

}  // namespace engine
