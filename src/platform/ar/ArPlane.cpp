#include "platform/ar/ArPlane.h"

#include "platform/engine/SceneObject.h"

namespace ar {

engine::Vec3 ArPlane::center() const { return transform().position(); }

engine::Vec3 ArPlane::normal() const { return transform().up(); }

bool ArPlane::containsPoint(engine::Vec2 p) const {
  // The boundary is convex and runs one way round: inside means on the same side of every edge.
  const std::size_t n = m_boundary.size();
  if (n < 3) return false;
  bool positive = false, negative = false;
  for (std::size_t i = 0; i < n; ++i) {
    const engine::Vec2 a = m_boundary[i], b = m_boundary[(i + 1) % n];
    const float side = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    positive = positive || side > 0;
    negative = negative || side < 0;
  }
  return !(positive && negative);
}

}  // namespace ar
