// Planes from seen surface points: appearing, growing, merging.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ar/PlaneTracker.h"

namespace {

using ar::PlaneObservation;
using ar::PlaneTracker;

// A seen point in the middle of every 5 cm cell of columns i0..i1 and rows j0..j1.
std::vector<PlaneObservation> patch(int i0, int i1, int j0, int j1, int surface = 0) {
  // Both ranges include their ends, so 0..6 by 0..4 gives 7 * 5 = 35 points. The half-cell offset
  // keeps each point away from cell borders, where rounding could put it in the neighbouring cell.
  std::vector<PlaneObservation> out;
  for (int i = i0; i <= i1; ++i)
    for (int j = j0; j <= j1; ++j)
      out.push_back({surface, {(i + 0.5f) * PlaneTracker::kCellSize, (j + 0.5f) * PlaneTracker::kCellSize}});
  return out;
}

TEST(PlaneTracker, APlaneAppearsOnceItCoversEnoughAndGrowsWithWhatIsSeen) {
  PlaneTracker tracker;
  // Two cells: too little for a plane.
  EXPECT_TRUE(tracker.integrate(patch(0, 1, 0, 0)).empty());
  auto changes = tracker.integrate(patch(0, 6, 0, 4));
  ASSERT_EQ(changes.added.size(), 1u);
  const ar::TrackableId id = changes.added[0];
  const ar::TrackedPlane* plane = tracker.plane(id);
  ASSERT_TRUE(plane);
  // The cells cover [0, 0.35) × [0, 0.25): their hull is that rectangle.
  EXPECT_NEAR(plane->size.x, 0.35f, 1e-5f);
  EXPECT_NEAR(plane->size.y, 0.25f, 1e-5f);
  EXPECT_NEAR(plane->centre.x, 0.175f, 1e-5f);
  // Points along the straight edges are dropped from the hull, leaving the four corners.
  EXPECT_EQ(plane->boundary.size(), 4u);

  EXPECT_TRUE(tracker.integrate(patch(0, 6, 0, 4)).empty()) << "nothing new seen, nothing to report";
  // Column 6 is seen again and 7..12 are new, so the plane grows under its old id to 13 columns:
  // 13 * 0.05 = 0.65.
  changes = tracker.integrate(patch(6, 12, 0, 4));
  EXPECT_TRUE(changes.added.empty());
  ASSERT_EQ(changes.updated, std::vector<ar::TrackableId>{id});
  EXPECT_NEAR(tracker.plane(id)->size.x, 0.65f, 1e-5f);

  // The same cells as the first plane, so only the surface number keeps the two apart.
  changes = tracker.integrate(patch(0, 6, 0, 4, /*surface=*/1));
  EXPECT_EQ(changes.added.size(), 1u) << "another surface holds a plane of its own";
  EXPECT_EQ(tracker.planes().size(), 2u);
}

TEST(PlaneTracker, TwoPlanesThatComeToTouchMergeIntoTheOlder) {
  PlaneTracker tracker;
  // If no plane were added, at(0) would throw and fail the test here.
  const auto first = tracker.integrate(patch(0, 5, 0, 5)).added.at(0);
  const auto second = tracker.integrate(patch(20, 25, 0, 5)).added.at(0);
  EXPECT_NE(first, second);
  // The gap between them seen: one plane spanning both.
  const auto changes = tracker.integrate(patch(6, 19, 2, 3));
  EXPECT_EQ(changes.removed, std::vector<ar::TrackableId>{second});
  EXPECT_EQ(changes.updated, std::vector<ar::TrackableId>{first});
  ASSERT_EQ(tracker.planes().size(), 1u);
  EXPECT_NEAR(tracker.plane(first)->size.x, 1.3f, 1e-5f);
  EXPECT_FALSE(tracker.plane(second));
}

TEST(PlaneTracker, ForgottenPlanesCanBeFoundAnewAndClearingDropsAll) {
  PlaneTracker tracker;
  const auto id = tracker.integrate(patch(0, 5, 0, 5)).added.at(0);
  tracker.forget(id);
  EXPECT_TRUE(tracker.planes().empty());
  // Seeing known cells again reports nothing, so a plane added here shows that forgetting dropped
  // the cells along with the id.
  const auto again = tracker.integrate(patch(0, 5, 0, 5)).added;
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(again[0], id) << "a new plane, with a new id";
  // Clearing returns the ids it dropped: the new plane's, without the one already forgotten.
  EXPECT_EQ(tracker.clear(), again);
  EXPECT_TRUE(tracker.planes().empty());
}

}  // namespace
