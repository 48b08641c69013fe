/*
 * Compares snapToGrid with a table of points, axis by axis and exactly, since small whole numbers
 * are exact in float.
 */
#include <gtest/gtest.h>

#include "editor/GridSnap.h"

namespace wreckroom {
namespace {

TEST(GridSnap, RoundsEveryAxisToTheNearestWholeUnitWithHalvesToTheEvenNeighbour) {
  struct Case {
    engine::Vec3 in, out;
  } cases[] = {
      {{1.5f, 0.02f, -2.5f}, {2, 0, -2}},
      {{2.5f, 3.5f, -3.5f}, {2, 4, -4}},
      {{0.49f, -0.51f, 10.2f}, {0, -1, 10}},
      {{-0.5f, 0.5f, 7}, {0, 0, 7}},
  };
  for (const Case& c : cases) {
    const engine::Vec3 got = snapToGrid(c.in);
    // Rounding -0.5 may give -0, which still compares equal to 0.
    EXPECT_EQ(got.x, c.out.x);
    EXPECT_EQ(got.y, c.out.y);
    EXPECT_EQ(got.z, c.out.z);
  }
}

}  // namespace
}  // namespace wreckroom
