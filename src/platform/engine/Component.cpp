/*
 * Passes a component's requests on to the runtime of its scene object, and works out the type name
 * that its warnings carry. The accessors follow m_object without a check, so they cannot be used
 * in a component's constructor, where it is still null.
 */
#include "platform/engine/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/engine/Runtime.h"
#include "platform/engine/Types.h"

namespace engine {

Transform& Component::transform() const { return m_object->transform(); }
Runtime& Component::runtime() const { return m_object->runtime(); }
Log& Component::log() const { return runtime().log(); }
const Time& Component::time() const { return runtime().time(); }

void Component::setEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  // The flag is stored first, so isActiveAndEnabled already gives the new answer here.
  runtime().refreshLive(*this);
}

bool Component::isActiveAndEnabled() const { return m_enabled && !m_destroyed && m_object->activeInHierarchy(); }

std::string Component::typeName() const {
  // Component is polymorphic, so typeid yields the derived class, not Component.
  if (const TypeInfo* t = types().find(std::type_index(typeid(*this)))) return t->name;
  return readableTypeName(typeid(*this));
}

void Component::warning(std::string_view what) const {
  log().warning(typeName() + " on '" + m_object->name() + "': " + std::string(what));
}

namespace {
std::string demangled(const char* mangled) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. When it
  // fails, the mangled name is returned instead.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : mangled;
}
}  // namespace

std::string readableTypeName(const std::type_info& type) { return demangled(type.name()); }
std::string readableTypeName(std::type_index type) { return demangled(type.name()); }

void Component::startRoutine(Routine routine) { runtime().startRoutine(*this, std::move(routine)); }
void Component::stopAllRoutines() { runtime().stopRoutines(*this); }
void Component::destroy() { runtime().destroy(*this); }

}  // namespace engine
