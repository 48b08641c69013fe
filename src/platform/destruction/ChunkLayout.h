#pragma once
// Which chunks of a structure touch, and which rest on the ground: plain geometry, worked out in
// the structure's own frame, where its chunks are boxes along its axes.
#include <vector>

#include "platform/engine/Math.h"

namespace destruction {

struct ChunkBox {
  engine::Vec3 min, max;  // in the structure's frame
};

struct ChunkContact {
  int a, b;
  engine::Vec3 point;  // the middle of the face they share, in the structure's frame
  float reach;         // half the longer side of that face
};

// Pairs of chunks sharing part of a face: apart by at most `gap` across it, and overlapping by
// more than `gap` along both of its sides (chunks meeting at an edge or a corner do not count).
std::vector<ChunkContact> touchingChunks(const std::vector<ChunkBox>& boxes, float gap);

// The chunks whose bottom lies within `gap` of the lowest bottom.
std::vector<int> lowestChunks(const std::vector<ChunkBox>& boxes, float gap);

}  // namespace destruction
