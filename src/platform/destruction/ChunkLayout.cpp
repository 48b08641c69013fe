/*
 * Compares boxes axis by axis to find the pairs that share a face and the boxes at the bottom.
 * Results are indices into the caller's list, so its order must be kept.
 */
#include "platform/destruction/ChunkLayout.h"

#include <algorithm>
#include <limits>

namespace destruction {

namespace {

float axis(engine::Vec3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

}  // namespace

std::vector<ChunkContact> touchingChunks(const std::vector<ChunkBox>& boxes, float gap) {
  std::vector<ChunkContact> contacts;
  const int n = static_cast<int>(boxes.size());
  for (int a = 0; a < n; ++a) {
    for (int b = a + 1; b < n; ++b) {
      float lo[3], hi[3];  // the region between or shared by the two, per axis
      int apart = 0, overlapping = 0;
      float longest = 0;
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::max(axis(boxes[a].min, i), axis(boxes[b].min, i));
        hi[i] = std::min(axis(boxes[a].max, i), axis(boxes[b].max, i));
        // Two unit cubes side by side along x overlap by 0, 1 and 1: not apart, and wide on two
        // axes, so they touch, with reach 0.5. Meeting at an edge leaves just one wide axis.
        const float overlap = hi[i] - lo[i];  // negative: a gap
        if (overlap < -gap) apart = 1;
        if (overlap > gap) ++overlapping;
        longest = std::max(longest, overlap);
      }
      if (apart || overlapping < 2) continue;
      contacts.push_back({a, b, {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2}, longest / 2});
    }
  }
  return contacts;
}

std::vector<int> lowestChunks(const std::vector<ChunkBox>& boxes, float gap) {
  // Starting from infinity, an empty list simply yields no chunks.
  float lowest = std::numeric_limits<float>::infinity();
  for (const ChunkBox& b : boxes) lowest = std::min(lowest, b.min.y);
  std::vector<int> out;
  for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
    if (boxes[i].min.y <= lowest + gap) out.push_back(i);
  return out;
}

}  // namespace destruction
