/*
 * Points become grid cells, nearby cells of one surface become regions, and a region with enough
 * cells is reported as a plane. integrate() first lets new cells join or merge regions through the
 * surface's owner map, then rebuilds the outlines that changed and merges regions whose outlines
 * meet, and last sorts the result into added, updated and removed. The owner map and the regions'
 * cell lists hold the same facts from two sides, so whatever moves or drops cells must change
 * both.
 */
#include "platform/ar/PlaneTracker.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace ar {

namespace {

using Corner = std::pair<int, int>;

// Cross product of o→a and o→b: positive for a counter-clockwise turn, zero when the three are in
// line. (0,0), (1,0), (1,1) gives 1 * 1 - 0 * 1 = 1. The products are 64-bit so that they do not
// overflow.
long long turn(Corner o, Corner a, Corner b) {
  return static_cast<long long>(a.first - o.first) * (b.second - o.second) -
         static_cast<long long>(a.second - o.second) * (b.first - o.first);
}

// Convex hull (monotone chain), counter-clockwise in (x, z), no repeated or collinear corners.
std::vector<Corner> hull(std::vector<Corner> pts) {
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return pts;
  std::vector<Corner> h(2 * pts.size());
  std::size_t k = 0;
  for (const Corner& p : pts) {
    while (k >= 2 && turn(h[k - 2], h[k - 1], p) <= 0) --k;
    h[k++] = p;
  }
  // The upper chain walks back from the last point but one; `lower` keeps it from popping the
  // finished lower chain.
  for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  // The walk back ends on the starting corner, which is already h[0], so the last entry is
  // dropped.
  h.resize(k - 1);
  return h;
}

}  // namespace

// i fills the upper 32 bits and j the lower. j passes through an unsigned type because a negative
// one would otherwise spread its sign over i: key(0, -1) is 0xFFFFFFFF, which cellOf() turns back
// into (0, -1).
PlaneTracker::CellKey PlaneTracker::key(int i, int j) {
  return (static_cast<CellKey>(i) << 32) ^ static_cast<CellKey>(static_cast<std::uint32_t>(j));
}

void PlaneTracker::cellOf(CellKey k, int& i, int& j) {
  i = static_cast<int>(k >> 32);
  j = static_cast<int>(static_cast<std::uint32_t>(k & 0xFFFFFFFF));
}

PlaneChanges PlaneTracker::integrate(std::span<const PlaneObservation> observations) {
  PlaneChanges changes;
  std::set<TrackableId> grown;
  for (const PlaneObservation& o : observations) {
    // floor, not truncation, or the cells on both sides of zero would fall together: x = -0.01
    // belongs to cell -1. The point's y holds the surface's z.
    const int i = static_cast<int>(std::floor(o.point.x / kCellSize));
    const int j = static_cast<int>(std::floor(o.point.y / kCellSize));
    SurfaceGrid& grid = m_grids[o.surface];
    // A cell already owned changes nothing, so seeing it again does not report its plane as
    // updated.
    if (grid.owner.count(key(i, j))) continue;
    std::set<TrackableId> near;
    for (int di = -kJoinReach; di <= kJoinReach; ++di)
      for (int dj = -kJoinReach; dj <= kJoinReach; ++dj)
        if (auto it = grid.owner.find(key(i + di, j + dj)); it != grid.owner.end()) near.insert(it->second);
    if (near.empty()) {
      const TrackableId id = m_nextId++;
      m_regions[id] = Region{id, o.surface, {}, {}, false, {}};
      near.insert(id);
    }
    // The oldest reported plane takes in the others, so a plane the game holds lives on.
    TrackableId target = *near.begin();
    // `near` is in ascending order and ids only count up, so the first match is the oldest. With
    // no reported region among them, the oldest region stays the target.
    for (TrackableId id : near)
      if (m_regions.at(id).reported) {
        target = id;
        break;
      }
    Region& into = m_regions.at(target);
    for (TrackableId id : near) {
      if (id == target) continue;
      Region& from = m_regions.at(id);
      // The cells must move before the region is erased, and the id must leave `grown`, whose ids
      // are looked up with at() later.
      absorb(into, from);
      if (from.reported) changes.removed.push_back(id);
      m_regions.erase(id);
      grown.erase(id);
    }
    into.cells.push_back(key(i, j));
    grid.owner[key(i, j)] = target;
    grown.insert(target);
  }
  // Planes whose outlines have come to overlap or touch meet too, also where no cell joins them
  // (behind something standing on the surface).
  for (TrackableId id : grown) rebuildOutline(m_regions.at(id));
  // A merge erases a map entry and widens an outline, so the scan starts afresh after each one; it
  // ends because every merge leaves one region fewer.
  for (bool merged = true; merged;) {
    merged = false;
    for (auto a = m_regions.begin(); a != m_regions.end() && !merged; ++a)
      for (auto b = std::next(a); b != m_regions.end() && !merged; ++b) {
        // Pairs in which neither region changed in this call are skipped.
        if (a->second.surface != b->second.surface || !(grown.count(a->first) || grown.count(b->first))) continue;
        if (!outlinesMeet(a->second, b->second)) continue;
        // `a` has the smaller id and so is older; it gives way only when `b` alone is reported.
        Region& into = b->second.reported && !a->second.reported ? b->second : a->second;
        Region& from = &into == &a->second ? b->second : a->second;
        absorb(into, from);
        rebuildOutline(into);
        if (from.reported) changes.removed.push_back(from.id);
        grown.insert(into.id);
        grown.erase(from.id);
        m_regions.erase(from.id);
        merged = true;
      }
  }
  // A region below kMinCells stays unreported but keeps its cells: at 9 it waits, and a tenth cell
  // brings it into `added`.
  for (TrackableId id : grown) {
    Region& r = m_regions.at(id);
    if (!r.reported && static_cast<int>(r.cells.size()) < kMinCells) continue;
    (r.reported ? changes.updated : changes.added).push_back(id);
    r.reported = true;
  }
  return changes;
}

bool PlaneTracker::outlinesMeet(const Region& a, const Region& b) {
  // Separating axes of two convex outlines: they meet unless some edge's normal leaves a gap
  // wider than the join reach between them.
  const float reach = kJoinReach * kCellSize;
  // Tries only the edge normals of `p`, which is why it is called both ways round.
  auto separated = [reach](const std::vector<engine::Vec2>& p, const std::vector<engine::Vec2>& q) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      const engine::Vec2 e = p[(i + 1) % p.size()] - p[i];
      const float len = std::sqrt(e.x * e.x + e.y * e.y);
      if (len == 0) continue;
      // Unit length makes the projections metres, comparable with a reach of 2 * 0.05 = 0.1.
      const engine::Vec2 n{e.y / len, -e.x / len};
      float pMin = INFINITY, pMax = -INFINITY, qMin = INFINITY, qMax = -INFINITY;
      for (const auto& v : p) pMin = std::min(pMin, n.x * v.x + n.y * v.y), pMax = std::max(pMax, n.x * v.x + n.y * v.y);
      for (const auto& v : q) qMin = std::min(qMin, n.x * v.x + n.y * v.y), qMax = std::max(qMax, n.x * v.x + n.y * v.y);
      if (qMin - pMax > reach || pMin - qMax > reach) return true;
    }
    return false;
  };
  return !separated(a.outline, b.outline) && !separated(b.outline, a.outline);
}

// Moves ownership and cells only. The caller still has to rebuild the outline of `into` and erase
// `from`.
void PlaneTracker::absorb(Region& into, Region& from) {
  SurfaceGrid& grid = m_grids[from.surface];
  for (CellKey k : from.cells) grid.owner[k] = into.id;
  into.cells.insert(into.cells.end(), from.cells.begin(), from.cells.end());
}

void PlaneTracker::rebuildOutline(Region& r) {
  std::vector<Corner> corners;
  corners.reserve(r.cells.size() * 4);
  for (CellKey k : r.cells) {
    int i, j;
    cellOf(k, i, j);
    for (int di : {0, 1})
      for (int dj : {0, 1}) corners.emplace_back(i + di, j + dj);
  }
  r.outline.clear();
  float minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
  for (const Corner& c : hull(std::move(corners))) {
    const engine::Vec2 v{static_cast<float>(c.first) * kCellSize, static_cast<float>(c.second) * kCellSize};
    r.outline.push_back(v);
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x), minZ = std::min(minZ, v.y), maxZ = std::max(maxZ, v.y);
  }
  TrackedPlane& p = r.plane;
  p.id = r.id;
  p.surface = r.surface;
  p.centre = {(minX + maxX) / 2, (minZ + maxZ) / 2};
  p.size = {maxX - minX, maxZ - minZ};
  p.boundary.clear();
  for (const engine::Vec2& v : r.outline) p.boundary.push_back(v - p.centre);
}

// The pointers lead into the map's own entries and hold until that region is merged away,
// forgotten or cleared.
std::vector<const TrackedPlane*> PlaneTracker::planes() const {
  std::vector<const TrackedPlane*> out;
  for (const auto& [id, r] : m_regions)
    if (r.reported) out.push_back(&r.plane);
  return out;
}

// Null for an unknown id and also for a region not yet reported.
const TrackedPlane* PlaneTracker::plane(TrackableId id) const {
  auto it = m_regions.find(id);
  return it != m_regions.end() && it->second.reported ? &it->second.plane : nullptr;
}

void PlaneTracker::forget(TrackableId id) {
  auto it = m_regions.find(id);
  if (it == m_regions.end()) return;
  SurfaceGrid& grid = m_grids[it->second.surface];
  // Ownership has to go with the region: a leftover entry would lead integrate() to an id that
  // m_regions.at() no longer finds. Seen again, these cells start a new region with a new id.
  for (CellKey k : it->second.cells) grid.owner.erase(k);
  m_regions.erase(it);
}

// m_nextId is left running, so ids from before are not handed out again.
std::vector<TrackableId> PlaneTracker::clear() {
  std::vector<TrackableId> dropped;
  for (const auto& [id, r] : m_regions)
    if (r.reported) dropped.push_back(id);
  m_regions.clear();
  m_grids.clear();
  return dropped;
}

}  // namespace ar
