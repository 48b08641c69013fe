// The runtime's random source: the ranges it draws from and its repeatable sequences.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/engine/Random.h"

namespace {

// Draws thousands of numbers from seeded generators and checks that whole numbers leave out the
// upper end, fractions stay within both bounds, and equal seeds repeat a sequence.
TEST(Random, WholeNumbersCoverTheirRangeWithoutItsEnd) {
  engine::Random random(1);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = random.range(-3, 12);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 12);
    seen.insert(v);
  }
  // The range runs from -3 to 11, which is 15 values, and 2000 draws must hit each of them.
  EXPECT_EQ(seen.size(), 15u);
  EXPECT_EQ(random.range(4, 4), 4);
  EXPECT_EQ(random.range(4, 2), 4);
}

TEST(Random, NumbersStayWithinBothBoundsInEitherOrderAndASeedRepeatsItsDraws) {
  engine::Random a(9), b(9);
  for (int i = 0; i < 2000; ++i) {
    const float v = a.range(2.0f, -1.5f);
    ASSERT_GE(v, -1.5f);
    ASSERT_LE(v, 2.0f);
    // Swapped bounds must map the same draw to the same number.
    ASSERT_EQ(v, b.range(-1.5f, 2.0f));
  }
  EXPECT_EQ(a.range(3.0f, 3.0f), 3.0f);
  a.seed(4);
  b.seed(4);
  std::vector<int> first, second;
  for (int i = 0; i < 10; ++i) first.push_back(a.range(0, 1000));
  for (int i = 0; i < 10; ++i) second.push_back(b.range(0, 1000));
  EXPECT_EQ(first, second);
}

}  // namespace
