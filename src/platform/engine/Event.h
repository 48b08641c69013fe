#pragma once
// Multicast events: handlers run in subscription order, synchronously. A dispatch works on the
// handler list as it stood when it began, so handlers may subscribe or unsubscribe freely.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// Identifies one subscription; removing it removes exactly that handler.
struct Subscription {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Subscription add(Handler h) {
    Subscription s{++m_nextId};
    m_handlers.push_back({s.id, std::make_shared<Handler>(std::move(h))});
    return s;
  }
  void remove(Subscription& s) {
    std::erase_if(m_handlers, [&](const Entry& e) { return e.id == s.id; });
    s = {};
  }
  void clear() { m_handlers.clear(); }
  std::size_t size() const { return m_handlers.size(); }
  bool empty() const { return m_handlers.empty(); }

  // Exceptions pass through to the caller, ending the dispatch.
  void raise(Args... args) const {
    for (const auto& h : snapshot()) (*h)(args...);
  }

  // Each handler in its own catch: `onError` receives the exception and the rest still run.
  template <class OnError>
  void raiseGuarded(OnError&& onError, Args... args) const {
    for (const auto& h : snapshot()) {
      try {
        (*h)(args...);
      } catch (const std::exception& e) {
        onError(e);
      }
    }
  }

 private:
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<Handler> handler;
  };
  std::vector<std::shared_ptr<Handler>> snapshot() const {
    std::vector<std::shared_ptr<Handler>> list;
    list.reserve(m_handlers.size());
    for (const auto& e : m_handlers) list.push_back(e.handler);
    return list;
  }
  std::vector<Entry> m_handlers;
  std::uint64_t m_nextId = 0;
};

}  // namespace engine
