#pragma once
// A first-in first-out history that never keeps more than `Limit` items: appending beyond the
// limit drops the oldest. Appending, snapshots and counting are safe from several threads; only
// the trimming after an append takes `lockObject`, so two producers trimming at once never remove
// more than the excess. A snapshot taken between an append and its trimming may hold one item
// more than `Limit`.
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace wreckroom {

// A FIFO queue whose every operation is atomic on its own.
template <class T>
class ConcurrentQueue {
 public:
  void Enqueue(const T& item) {
    std::scoped_lock guard(m_mutex);
    m_items.push_back(item);
  }
  // False when the queue was empty.
  bool TryDequeue(T& item) {
    std::scoped_lock guard(m_mutex);
    if (m_items.empty()) return false;
    item = m_items.front();
    m_items.pop_front();
    return true;
  }
  std::int32_t Count() const {
    std::scoped_lock guard(m_mutex);
    return static_cast<std::int32_t>(m_items.size());
  }
  std::vector<T> ToArray() const {
    std::scoped_lock guard(m_mutex);
    return {m_items.begin(), m_items.end()};
  }

 private:
  mutable std::mutex m_mutex;
  std::deque<T> m_items;
};

template <class T>
class FixedSizedQueue {
 public:
  std::int32_t Limit() const { return m_limit; }
  void Limit(std::int32_t limit) { m_limit = limit; }

  void Enqueue(const T& item) {
    q.Enqueue(item);
    std::scoped_lock guard(lockObject);
    T dropped;
    while (q.Count() > m_limit && q.TryDequeue(dropped)) {
    }
  }
  // Oldest first.
  std::vector<T> ToArray() const { return q.ToArray(); }
  std::int32_t Count() const { return q.Count(); }

 private:
  ConcurrentQueue<T> q;
  std::mutex lockObject;
  std::int32_t m_limit = 0;
};

}  // namespace wreckroom
