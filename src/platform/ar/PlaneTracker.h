#pragma once
// Plane finding: floor and furniture-top points the camera has seen gather into cells of a grid
// on their surface; neighbouring seen cells make up one plane, whose boundary is the convex hull
// of its cells. A plane is reported once it covers a few cells, grows as more of its surface is
// seen, and when two planes on one surface come to meet (cells or outlines touching), the older
// takes in the younger, which is removed.
#include <cstdint>
#include <map>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/ar/ArTypes.h"
#include "platform/engine/Math.h"

namespace ar {

// A seen point: on surface `surface`, at (x, z) in that surface's own frame (metres).
struct PlaneObservation {
  int surface = 0;
  engine::Vec2 point;
};

struct TrackedPlane {
  TrackableId id = 0;
  int surface = 0;
  // Centre of the boundary's bounding rectangle and its size, in the surface's frame (metres).
  engine::Vec2 centre;
  engine::Vec2 size;
  // The boundary relative to `centre`, in order around the plane.
  std::vector<engine::Vec2> boundary;
};

struct PlaneChanges {
  std::vector<TrackableId> added, updated, removed;
  bool empty() const { return added.empty() && updated.empty() && removed.empty(); }
};

class PlaneTracker {
 public:
  static constexpr float kCellSize = 0.05f;
  // Cells a region needs before it is reported as a plane.
  static constexpr int kMinCells = 10;
  // Seen cells this many cells apart (or closer) belong to one plane.
  static constexpr int kJoinReach = 2;

  PlaneChanges integrate(std::span<const PlaneObservation> observations);
  // Reported planes, oldest first.
  std::vector<const TrackedPlane*> planes() const;
  const TrackedPlane* plane(TrackableId id) const;
  // Drops a plane and what was seen of it (its scene object was removed by the game).
  void forget(TrackableId id);
  // Forgets everything; returns the reported planes it dropped.
  std::vector<TrackableId> clear();

 private:
  using CellKey = std::int64_t;
  struct Region {
    TrackableId id = 0;
    int surface = 0;
    std::vector<CellKey> cells;
    std::vector<engine::Vec2> outline;  // convex hull of the cells, in the surface's frame
    bool reported = false;
    TrackedPlane plane;
  };
  struct SurfaceGrid {
    std::unordered_map<CellKey, TrackableId> owner;
  };

  static CellKey key(int i, int j);
  static void cellOf(CellKey k, int& i, int& j);
  void absorb(Region& into, Region& from);
  static void rebuildOutline(Region& r);
  static bool outlinesMeet(const Region& a, const Region& b);

  std::map<TrackableId, Region> m_regions;
  std::map<int, SurfaceGrid> m_grids;
  TrackableId m_nextId = 1;
};

}  // namespace ar
