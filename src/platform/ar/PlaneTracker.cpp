#include "platform/ar/PlaneTracker.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace ar {

namespace {

using Corner = std::pair<int, int>;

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
  for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  h.resize(k - 1);
  return h;
}

}  // namespace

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
    const int i = static_cast<int>(std::floor(o.point.x / kCellSize));
    const int j = static_cast<int>(std::floor(o.point.y / kCellSize));
    SurfaceGrid& grid = m_grids[o.surface];
    if (grid.owner.count(key(i, j))) continue;
    std::set<TrackableId> near;
    for (int di = -kJoinReach; di <= kJoinReach; ++di)
      for (int dj = -kJoinReach; dj <= kJoinReach; ++dj)
        if (auto it = grid.owner.find(key(i + di, j + dj)); it != grid.owner.end()) near.insert(it->second);
    if (near.empty()) {
      const TrackableId id = m_nextId++;
      m_regions[id] = Region{id, o.surface, {}, false, {}};
      near.insert(id);
    }
    // The oldest reported plane takes in the others, so a plane the game holds lives on.
    TrackableId target = *near.begin();
    for (TrackableId id : near)
      if (m_regions.at(id).reported) {
        target = id;
        break;
      }
    Region& into = m_regions.at(target);
    for (TrackableId id : near) {
      if (id == target) continue;
      Region& from = m_regions.at(id);
      absorb(into, from);
      if (from.reported) changes.removed.push_back(id);
      m_regions.erase(id);
      grown.erase(id);
    }
    into.cells.push_back(key(i, j));
    grid.owner[key(i, j)] = target;
    grown.insert(target);
  }
  for (TrackableId id : grown) {
    Region& r = m_regions.at(id);
    if (!r.reported && static_cast<int>(r.cells.size()) < kMinCells) continue;
    (r.reported ? changes.updated : changes.added).push_back(id);
    r.reported = true;
    rebuildOutline(r);
  }
  return changes;
}

void PlaneTracker::absorb(Region& into, Region& from) {
  SurfaceGrid& grid = m_grids[from.surface];
  for (CellKey k : from.cells) grid.owner[k] = into.id;
  into.cells.insert(into.cells.end(), from.cells.begin(), from.cells.end());
}

void PlaneTracker::rebuildOutline(Region& r) const {
  std::vector<Corner> corners;
  corners.reserve(r.cells.size() * 4);
  for (CellKey k : r.cells) {
    int i, j;
    cellOf(k, i, j);
    for (int di : {0, 1})
      for (int dj : {0, 1}) corners.emplace_back(i + di, j + dj);
  }
  const std::vector<Corner> outline = hull(std::move(corners));
  int minI = outline.front().first, maxI = minI, minJ = outline.front().second, maxJ = minJ;
  for (const Corner& c : outline) {
    minI = std::min(minI, c.first), maxI = std::max(maxI, c.first);
    minJ = std::min(minJ, c.second), maxJ = std::max(maxJ, c.second);
  }
  TrackedPlane& p = r.plane;
  p.id = r.id;
  p.surface = r.surface;
  p.centre = {(minI + maxI) * 0.5f * kCellSize, (minJ + maxJ) * 0.5f * kCellSize};
  p.size = {static_cast<float>(maxI - minI) * kCellSize, static_cast<float>(maxJ - minJ) * kCellSize};
  p.boundary.clear();
  for (const Corner& c : outline)
    p.boundary.push_back(engine::Vec2{static_cast<float>(c.first) * kCellSize, static_cast<float>(c.second) * kCellSize} -
                         p.centre);
}

std::vector<const TrackedPlane*> PlaneTracker::planes() const {
  std::vector<const TrackedPlane*> out;
  for (const auto& [id, r] : m_regions)
    if (r.reported) out.push_back(&r.plane);
  return out;
}

const TrackedPlane* PlaneTracker::plane(TrackableId id) const {
  auto it = m_regions.find(id);
  return it != m_regions.end() && it->second.reported ? &it->second.plane : nullptr;
}

void PlaneTracker::forget(TrackableId id) {
  auto it = m_regions.find(id);
  if (it == m_regions.end()) return;
  SurfaceGrid& grid = m_grids[it->second.surface];
  for (CellKey k : it->second.cells) grid.owner.erase(k);
  m_regions.erase(it);
}

std::vector<TrackableId> PlaneTracker::clear() {
  std::vector<TrackableId> dropped;
  for (const auto& [id, r] : m_regions)
    if (r.reported) dropped.push_back(id);
  m_regions.clear();
  m_grids.clear();
  return dropped;
}

}  // namespace ar
