#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tracking/FixedSizedQueue.h"

namespace wreckroom {
namespace {

TEST(FixedSizedQueue, KeepsTheNewestItemsUpToItsLimitOldestFirst) {
  FixedSizedQueue<char> q;
  q.Limit(2);
  for (char c : {'a', 'b', 'c'}) q.Enqueue(c);
  EXPECT_EQ(q.ToArray(), (std::vector<char>{'b', 'c'}));
  EXPECT_EQ(q.Count(), 2);

  FixedSizedQueue<int> unlimited;  // a limit of 0, as constructed
  unlimited.Enqueue(1);
  EXPECT_EQ(unlimited.Count(), 0);
}

// Producers racing through the trimming must never take away more than the excess: once the
// limit has been reached the count never falls below it, and the queue ends exactly full.
TEST(FixedSizedQueue, ConcurrentProducersNeverTrimBelowTheLimit) {
  constexpr int kThreads = 8, kItems = 20000, kLimit = 3;
  FixedSizedQueue<int> q;
  q.Limit(kLimit);
  std::atomic<int> belowLimit{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kItems; ++i) {
        q.Enqueue(t * kItems + i);
        if (i >= kLimit && q.Count() < kLimit) ++belowLimit;
      }
    });
  }
  go = true;
  for (std::thread& p : producers) p.join();
  EXPECT_EQ(belowLimit, 0);
  EXPECT_EQ(q.Count(), kLimit);
  EXPECT_EQ(q.ToArray().size(), static_cast<std::size_t>(kLimit));
}

}  // namespace
}  // namespace wreckroom
