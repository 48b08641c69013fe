/*
 * Finds where rays enter boxes, ellipsoids and cylinders by reducing each to a unit shape. The ray
 * is moved into the shape's frame and divided by its half extents, one entry function per kind
 * returns the ray parameter and a unit-space normal, and the normal is carried back to the room. A
 * miss is infinity, so maxDistance has to be finite for the range test to reject it. Point
 * containment uses the same scaling.
 */
#include "platform/sim/Shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sim {

const char* patternName(Pattern pattern) {
  switch (pattern) {
    case Pattern::Plain: return "plain";
    case Pattern::Wood: return "wood";
    case Pattern::Tiles: return "tiles";
    case Pattern::Carpet: return "carpet";
    case Pattern::Concrete: return "concrete";
    case Pattern::Fabric: return "fabric";
  }
  return "plain";
}

namespace {

// Intersections are worked out on the unit shape (half extents of one): the ray is scaled into
// it without renormalising its direction, so the ray parameter stays the distance in metres.
struct UnitRay {
  Vec3 o, d;
};

constexpr float kNoHit = std::numeric_limits<float>::infinity();

// Entry into the cube [-1, 1]^3; sets the unit-space normal.
float enterCube(const UnitRay& r, Vec3& normal) {
  float tNear = -kNoHit, tFar = kNoHit;
  int axisNear = -1;
  float signNear = 0;
  const float o[3] = {r.o.x, r.o.y, r.o.z}, d[3] = {r.d.x, r.d.y, r.d.z};
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this pair of faces never crosses them: it misses if it starts outside
    // them, otherwise they set no limit.
    if (std::fabs(d[a]) < 1e-12f) {
      if (o[a] < -1 || o[a] > 1) return kNoHit;
      continue;
    }
    float t0 = (-1 - o[a]) / d[a], t1 = (1 - o[a]) / d[a];
    float sign = -1;
    // Travelling toward negative coordinates, the ray meets the +1 face first, so the parameters
    // swap and the normal points the positive way.
    if (t0 > t1) {
      std::swap(t0, t1);
      sign = 1;
    }
    if (t0 > tNear) {
      tNear = t0;
      axisNear = a;
      signNear = sign;
    }
    tFar = std::min(tFar, t1);
  }
  // The ray is inside from the latest entry to the earliest exit. From x = -3 along +X it enters
  // at 2 and leaves at 4; a negative entry means it starts inside or the cube is behind.
  if (axisNear < 0 || tNear > tFar || tNear < 0) return kNoHit;
  normal = {axisNear == 0 ? signNear : 0, axisNear == 1 ? signNear : 0, axisNear == 2 ? signNear : 0};
  return tNear;
}

// Entry into the unit sphere.
float enterSphere(const UnitRay& r, Vec3& normal) {
  // Coefficients of a·t² + 2b·t + c = 0; a stays in because the scaled direction is not unit
  // length. From z = -3 along +Z: b = -3, c = 8, disc = 1, so t = 2.
  const float a = dot(r.d, r.d), b = dot(r.o, r.d), c = dot(r.o, r.o) - 1;
  const float disc = b * b - a * c;
  if (c < 0 || disc < 0) return kNoHit;
  const float t = (-b - std::sqrt(disc)) / a;
  if (t < 0) return kNoHit;
  normal = r.o + r.d * t;
  return t;
}

// Entry into the unit cylinder x² + z² ≤ 1, -1 ≤ y ≤ 1.
float enterCylinder(const UnitRay& r, Vec3& normal) {
  const float inside = r.o.x * r.o.x + r.o.z * r.o.z - 1;
  if (inside < 0 && std::fabs(r.o.y) <= 1) return kNoHit;
  float best = kNoHit;
  // Side.
  const float a = r.d.x * r.d.x + r.d.z * r.d.z;
  if (a > 1e-12f) {
    const float b = r.o.x * r.d.x + r.o.z * r.d.z;
    const float disc = b * b - a * inside;
    if (disc >= 0) {
      // Only the nearer root is an entry. A ray coming in through a cap meets the side first
      // outside the height range or behind its origin, and is left to the cap test.
      const float t = (-b - std::sqrt(disc)) / a;
      const float y = r.o.y + r.d.y * t;
      if (t >= 0 && y >= -1 && y <= 1) {
        best = t;
        normal = {r.o.x + r.d.x * t, 0, r.o.z + r.d.z * t};
      }
    }
  }
  // Caps.
  if (std::fabs(r.d.y) > 1e-12f) {
    for (float cap : {-1.0f, 1.0f}) {
      const float t = (cap - r.o.y) / r.d.y;
      if (t < 0 || t >= best) continue;
      const float x = r.o.x + r.d.x * t, z = r.o.z + r.d.z * t;
      // The last condition keeps only the cap facing the origin: from y = 3 the top gives 2 and
      // passes, the bottom gives -4 and is skipped as an exit.
      if (x * x + z * z <= 1 && (r.o.y - cap) * cap > 0) {
        best = t;
        normal = {0, cap, 0};
      }
    }
  }
  return best;
}

}  // namespace

std::optional<ShapeHit> intersect(const Shape& shape, const Ray& ray, float maxDistance) {
  const Vec3 half = shape.size * 0.5f;
  if (half.x <= 0 || half.y <= 0 || half.z <= 0) return std::nullopt;
  const Vec3 localOrigin = shape.pose.inverseApply(ray.origin);
  const Vec3 localDir = shape.pose.inverseApplyToDirection(ray.direction);
  const UnitRay unit{{localOrigin.x / half.x, localOrigin.y / half.y, localOrigin.z / half.z},
                     {localDir.x / half.x, localDir.y / half.y, localDir.z / half.z}};
  Vec3 n;
  float t = kNoHit;
  switch (shape.kind) {
    case ShapeKind::Box: t = enterCube(unit, n); break;
    case ShapeKind::Sphere: t = enterSphere(unit, n); break;
    case ShapeKind::Cylinder: t = enterCylinder(unit, n); break;
  }
  // Written as a negation so that a NaN parameter also counts as a miss.
  if (!(t <= maxDistance)) return std::nullopt;
  // Unit-space normals go back through the inverse transpose of the scaling.
  const Vec3 localNormal = Vec3{n.x / half.x, n.y / half.y, n.z / half.z}.normalized();
  return ShapeHit{t, shape.pose.applyToDirection(localNormal)};
}

bool contains(const Shape& shape, Vec3 point) {
  const Vec3 half = shape.size * 0.5f;
  const Vec3 l = shape.pose.inverseApply(point);
  const Vec3 u{l.x / half.x, l.y / half.y, l.z / half.z};
  switch (shape.kind) {
    case ShapeKind::Box: return std::fabs(u.x) <= 1 && std::fabs(u.y) <= 1 && std::fabs(u.z) <= 1;
    case ShapeKind::Sphere: return dot(u, u) <= 1;
    case ShapeKind::Cylinder: return u.x * u.x + u.z * u.z <= 1 && std::fabs(u.y) <= 1;
  }
  return false;
}

float boundingRadius(const Shape& shape) { return shape.size.length() * 0.5f; }

}  // namespace sim
