#pragma once
// References to scene objects and components that read as none once their removal is requested.
// Calling through a none reference throws the engine's error, never undefined behaviour.
// A method that does not say how it fails does not fail.
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "platform/engine/Error.h"

namespace engine {

// Shared between a scene object or component and every reference to it.
struct LifeToken {
  bool alive = true;
};

// Base of everything a Ref can point to.
class Tracked {
 public:
  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  bool isAlive() const { return m_life->alive; }
  const std::shared_ptr<LifeToken>& lifeToken() const { return m_life; }

 protected:
  void markDead() { m_life->alive = false; }

 private:
  std::shared_ptr<LifeToken> m_life = std::make_shared<LifeToken>();
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : m_ptr(p), m_life(p ? p->lifeToken() : nullptr) {}
  Ref(T& p) : Ref(&p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.getOrNull()) {}

  bool isNone() const { return !m_life || !m_life->alive; }
  explicit operator bool() const { return !isNone(); }

  T* getOrNull() const { return isNone() ? nullptr : m_ptr; }
  // get, -> and * throw EngineError when the reference is none.
  T& get() const {
    if (isNone()) throw EngineError("reference to a removed or missing " + readableTypeName(typeid(T)));
    return *m_ptr;
  }
  T* operator->() const { return &get(); }
  T& operator*() const { return get(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.getOrNull() == b.getOrNull(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.isNone(); }

 private:
  T* m_ptr = nullptr;
  std::shared_ptr<LifeToken> m_life;
};

}  // namespace engine
