#pragma once
// Multicast events: handlers run in subscription order, synchronously. Adding a handler gives a
// subscription that knows its event and removes exactly that handler when released, so no token
// can remove a handler of another event. Handlers may subscribe and release freely during a
// dispatch: a handler released during a dispatch is not called by it (a removed subscriber is
// never called again), one added during a dispatch runs from the next dispatch on.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {

struct HandlerEntry {
  virtual ~HandlerEntry() = default;
  std::uint64_t id = 0;
  bool live = true;  // false once released: a dispatch under way skips it
};

// The handlers of one event; shared with its subscriptions, which may outlive the event.
struct HandlerList {
  std::vector<std::shared_ptr<HandlerEntry>> entries;
  std::uint64_t nextId = 0;

  void release(std::uint64_t id) {
    std::erase_if(entries, [id](const std::shared_ptr<HandlerEntry>& e) {
      if (e->id != id) return false;
      e->live = false;
      return true;
    });
  }
  bool has(std::uint64_t id) const {
    for (const auto& e : entries)
      if (e->id == id) return true;
    return false;
  }
  void releaseAll() {
    for (const auto& e : entries) e->live = false;
    entries.clear();
  }
};

}  // namespace detail

// One subscription to one event. Copies name the same subscription. Never fails: releasing a
// subscription that was released already, or whose event is gone, does nothing.
class Subscription {
 public:
  Subscription() = default;

  // Removes the handler from its event.
  void release() {
    if (auto list = m_list.lock()) list->release(m_id);
    m_list.reset();
  }
  // The handler is still subscribed.
  bool active() const {
    auto list = m_list.lock();
    return list && list->has(m_id);
  }
  explicit operator bool() const { return active(); }

 private:
  template <class... Args>
  friend class Event;
  Subscription(const std::shared_ptr<detail::HandlerList>& list, std::uint64_t id) : m_list(list), m_id(id) {}

  std::weak_ptr<detail::HandlerList> m_list;
  std::uint64_t m_id = 0;
};

// A subscription released when it is destroyed or replaced: the member that a component assigns
// when enabled (`m_changes = store.onChange.add(...)`) and releases when disabled. Movable only.
class ScopedSubscription {
 public:
  ScopedSubscription() = default;
  // Implicit, so that the result of add() can be assigned to it.
  ScopedSubscription(Subscription s) : m_subscription(std::move(s)) {}
  ScopedSubscription(ScopedSubscription&& o) noexcept : m_subscription(std::exchange(o.m_subscription, {})) {}
  ScopedSubscription& operator=(ScopedSubscription&& o) noexcept {
    if (this != &o) {
      m_subscription.release();
      m_subscription = std::exchange(o.m_subscription, {});
    }
    return *this;
  }
  ScopedSubscription(const ScopedSubscription&) = delete;
  ScopedSubscription& operator=(const ScopedSubscription&) = delete;
  ~ScopedSubscription() { m_subscription.release(); }

  void release() { m_subscription.release(); }
  bool active() const { return m_subscription.active(); }
  explicit operator bool() const { return active(); }

 private:
  Subscription m_subscription;
};

// Neither copied nor moved: subscriptions refer to the event they came from.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() { m_list->releaseAll(); }

  Subscription add(Handler h) {
    auto entry = std::make_shared<Entry>();
    entry->id = ++m_list->nextId;
    entry->handler = std::move(h);
    m_list->entries.push_back(entry);
    return Subscription(m_list, entry->id);
  }
  // Releases every subscription.
  void clear() { m_list->releaseAll(); }
  std::size_t size() const { return m_list->entries.size(); }
  bool empty() const { return m_list->entries.empty(); }

  // An exception from a handler passes to the caller and ends the dispatch.
  void raise(Args... args) const {
    for (const auto& e : snapshot())
      if (e->live) static_cast<const Entry&>(*e).handler(args...);
  }

  // Each handler is called through `guard` (a callable taking the call to make), which runs it
  // inside an error boundary, so a failing handler does not stop the others.
  template <class Guard>
  void raiseGuarded(Guard&& guard, Args... args) const {
    for (const auto& e : snapshot())
      if (e->live) guard([&] { static_cast<const Entry&>(*e).handler(args...); });
  }

 private:
  struct Entry : detail::HandlerEntry {
    Handler handler;
  };
  // The dispatch holds its entries: a handler may release any of them, or destroy the event.
  std::vector<std::shared_ptr<detail::HandlerEntry>> snapshot() const { return m_list->entries; }

  std::shared_ptr<detail::HandlerList> m_list = std::make_shared<detail::HandlerList>();
};

}  // namespace engine
