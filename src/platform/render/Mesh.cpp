/*
 * Builds triangle meshes from a few parametric shapes. A shape is a plain description; building
 * validates it, picks a generator for its kind and collects vertices and indices in a Builder. Box
 * and plane are made of flat quads, round shapes by turning a profile about the Y axis, and
 * polygons by ear clipping plus a wall for each edge. Triangles wind counter-clockwise for a
 * viewer outside the shape. Shared meshes are cached under a text key made from the shape's
 * fields, so equal shapes get one mesh.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "platform/engine/Error.h"

namespace render {

using engine::Vec2;
using engine::Vec3;

// The factories only fill in fields. A bad size is not noticed until the shape is validated, which
// buildMesh does.
MeshShape MeshShape::box(Vec3 size) {
  MeshShape s;
  s.kind = ShapeKind::Box;
  s.size = size;
  return s;
}

MeshShape MeshShape::plane(Vec2 size) {
  MeshShape s;
  s.kind = ShapeKind::Plane;
  // The second number of the 2D size is the extent along z; y stays 0, and validation of a plane
  // does not look at it.
  s.size = {size.x, 0, size.y};
  return s;
}

MeshShape MeshShape::cylinder(float radius, float height, int segments) {
  MeshShape s;
  s.kind = ShapeKind::Cylinder;
  s.radius = radius;
  s.height = height;
  s.segments = segments;
  return s;
}

MeshShape MeshShape::sphere(float radius, int segments) {
  MeshShape s;
  s.kind = ShapeKind::Sphere;
  s.radius = radius;
  s.segments = segments;
  return s;
}

// The height is the whole height with both round ends, so radius 0.5 and height 2 leave a straight
// wall 1 high.
MeshShape MeshShape::capsule(float radius, float height, int segments) {
  MeshShape s = cylinder(radius, height, segments);
  s.kind = ShapeKind::Capsule;
  return s;
}

MeshShape MeshShape::polygon(std::vector<Vec2> points, float height) {
  MeshShape s;
  s.kind = ShapeKind::Polygon;
  s.points = std::move(points);
  s.height = height;
  return s;
}

namespace {

[[noreturn]] void invalid(const std::string& what) { throw engine::EngineError("invalid mesh shape: " + what); }

// The comparison rejects zero, negatives and NaN; the second test rejects infinity.
bool positive(float v) { return v > 0 && std::isfinite(v); }

// Twice the signed area of the outline in the (x, z) plane: positive when counter-clockwise
// seen from above (x right, z up).
float signedArea2(const std::vector<Vec2>& p) {
  // Sums the cross products of neighbouring points, closing the outline with the modulo. For
  // (0,0), (1,0), (1,1), (0,1) the terms are 0, 1, 1, 0, so the result is 2 for an area of 1.
  float a = 0;
  for (std::size_t i = 0, n = p.size(); i < n; ++i) {
    const Vec2 q = p[i], r = p[(i + 1) % n];
    a += q.x * r.y - r.x * q.y;
  }
  return a;
}

// Whether two edges of an outline that share no corner cross or touch.
bool edgesMeet(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  // Gives 1 when q is left of the line from o to p, -1 when it is right of it and 0 when it is on
  // it.
  auto side = [](Vec2 o, Vec2 p, Vec2 q) {
    const float s = (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
    return (s > 0) - (s < 0);
  };
  auto within = [](Vec2 o, Vec2 p, Vec2 q) {  // q on the segment o-p, given it is on its line
    return std::min(o.x, p.x) <= q.x && q.x <= std::max(o.x, p.x) && std::min(o.y, p.y) <= q.y &&
           q.y <= std::max(o.y, p.y);
  };
  const int s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
  // Each segment's ends fall on different sides of the other's line, so they meet. What is left
  // are points on a line: for (0,0)-(2,0) against (1,0)-(3,0) the four sides are 0, and the range
  // test finds (1,0) within the first segment.
  if (s1 != s2 && s3 != s4) return true;
  return (s1 == 0 && within(a, b, c)) || (s2 == 0 && within(a, b, d)) || (s3 == 0 && within(c, d, a)) ||
         (s4 == 0 && within(c, d, b));
}

bool crossesItself(const std::vector<Vec2>& p) {
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
      if (edgesMeet(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return true;
    }
  return false;
}

}  // namespace

// Throws at the first rule broken. Box, plane and polygon return from their case; the round kinds
// break out of the switch to reach the segment check at the end.
void MeshShape::validate() const {
  switch (kind) {
    case ShapeKind::Box:
      if (!positive(size.x) || !positive(size.y) || !positive(size.z)) invalid("a box needs a positive size");
      return;
    case ShapeKind::Plane:
      if (!positive(size.x) || !positive(size.z)) invalid("a plane needs a positive size");
      return;
    case ShapeKind::Cylinder:
    case ShapeKind::Capsule:
      if (!positive(radius) || !positive(height)) invalid("a cylinder or capsule needs a positive radius and height");
      // Equality is allowed and gives a sphere: no straight wall remains between the two halves.
      if (kind == ShapeKind::Capsule && height < 2 * radius) invalid("a capsule is at least twice its radius high");
      break;
    case ShapeKind::Sphere:
      if (!positive(radius)) invalid("a sphere needs a positive radius");
      break;
    case ShapeKind::Polygon:
      if (points.size() < 3) invalid("a polygon needs at least three points");
      if (height < 0 || !std::isfinite(height)) invalid("a polygon's height is 0 or more");
      // This must come before the outline tests, whose comparisons mean nothing with NaN.
      for (Vec2 p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) invalid("a polygon's points must be finite");
      if (crossesItself(points)) invalid("the polygon's outline crosses itself");
      // Three points on one line have no two separate edges that could cross, so this is the test
      // that catches them. The limit applies to twice the area.
      if (std::abs(signedArea2(points)) < 1e-8f) invalid("a polygon's outline encloses no area");
      return;
  }
  if (segments < 3 || segments > 1024) invalid("round shapes need 3 to 1024 segments");
}

namespace {

// Collects the vertices and indices of one mesh. Indices count from the start of the whole vertex
// list, so several faces or strips can be added one after another.
class Builder {
 public:
  MeshData data;

  std::uint32_t vertex(Vec3 position, Vec3 normal, Vec2 uv) {
    data.vertices.push_back({position, normal, uv});
    return static_cast<std::uint32_t>(data.vertices.size() - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    data.indices.insert(data.indices.end(), {a, b, c});
  }

  // A quad seen from outside: `right` and `up` are the viewer's directions (half extents),
  // texture u along right and v along up.
  void face(Vec3 centre, Vec3 normal, Vec3 right, Vec3 up) {
    // The corners run lower left, lower right, upper right, upper left for the viewer. The caller
    // must choose right and up as seen from the normal's side, or the winding turns inwards.
    const auto a = vertex(centre - right - up, normal, {0, 0});
    const auto b = vertex(centre + right - up, normal, {1, 0});
    const auto c = vertex(centre + right + up, normal, {1, 1});
    const auto d = vertex(centre - right + up, normal, {0, 1});
    triangle(a, b, c);
    triangle(a, c, d);
  }

  // A profile point of a shape turned about the Y axis.
  struct ProfilePoint {
    float radius, y;
    float normalRadial, normalY;
    float v;
  };
  // Turns each strip of the profile (ordered from bottom to top along the outline) about Y;
  // the angle goes from +X towards +Z, which is the viewer's right seen from outside.
  void lathe(const std::vector<std::vector<ProfilePoint>>& strips, int segments) {
    for (const auto& strip : strips) {
      // Strips do not share vertices, so where two of them meet at one rim each keeps its own
      // normal and the edge looks sharp.
      const auto first = static_cast<std::uint32_t>(data.vertices.size());
      // The first column is repeated at the end: same place, but u is 1 instead of 0, so the
      // texture does not run backwards across the seam. 8 segments give 9 columns.
      const auto columns = static_cast<std::uint32_t>(segments + 1);
      for (const ProfilePoint& p : strip) {
        for (int i = 0; i <= segments; ++i) {
          const float u = static_cast<float>(i) / static_cast<float>(segments);
          const float angle = u * 2 * engine::kPi;
          const float c = std::cos(angle), s = std::sin(angle);
          vertex({p.radius * c, p.y, p.radius * s},
                 Vec3{p.normalRadial * c, p.normalY, p.normalRadial * s}.normalized(), {u, p.v});
        }
      }
      for (std::uint32_t row = 0; row + 1 < strip.size(); ++row) {
        for (std::uint32_t i = 0; i < columns - 1; ++i) {
          // The corners are numbered as in face, with d and c one row higher. With 9 columns and
          // first 0, row 1 and i 2 give a 11, b 12, c 21, d 20. Where the profile has radius 0,
          // one of the two triangles has no area.
          const std::uint32_t a = first + row * columns + i, b = a + 1, c = b + columns, d = a + columns;
          triangle(a, b, c);
          triangle(a, c, d);
        }
      }
    }
  }
};

void buildBox(Builder& b, Vec3 size) {
  const Vec3 h = size * 0.5f;
  // Opposite faces flip the right direction, because their viewers look from opposite sides. Each
  // face has its own four vertices for its own normal, 24 in total.
  b.face({0, h.y, 0}, {0, 1, 0}, {h.x, 0, 0}, {0, 0, h.z});
  b.face({0, -h.y, 0}, {0, -1, 0}, {-h.x, 0, 0}, {0, 0, h.z});
  b.face({h.x, 0, 0}, {1, 0, 0}, {0, 0, h.z}, {0, h.y, 0});
  b.face({-h.x, 0, 0}, {-1, 0, 0}, {0, 0, -h.z}, {0, h.y, 0});
  b.face({0, 0, h.z}, {0, 0, 1}, {-h.x, 0, 0}, {0, h.y, 0});
  b.face({0, 0, -h.z}, {0, 0, -1}, {h.x, 0, 0}, {0, h.y, 0});
}

void buildCylinder(Builder& b, float r, float height, int segments) {
  const float h = height / 2;
  // Three strips follow the outline from the bottom centre to the top centre: the lower cap, the
  // wall and the upper cap. v runs from 0 to 1 in each, and the body is centred on the origin.
  b.lathe(
      {{{0, -h, 0, -1, 0}, {r, -h, 0, -1, 1}}, {{r, -h, 1, 0, 0}, {r, h, 1, 0, 1}}, {{r, h, 0, 1, 0}, {0, h, 0, 1, 1}}},
      segments);
}

// A sphere of radius r, its lower half moved down by `stretch` and its upper half up by it.
void buildRounded(Builder& b, float r, float stretch, int segments) {
  // Bands from pole to pole are about half the segments around. 8 segments give 4 rings and 2
  // bands for each half; 3 segments still give one band for each half.
  const int rings = std::max(2, segments / 2);
  std::vector<Builder::ProfilePoint> profile;
  const float total = 2 * (r + stretch);
  auto add = [&](float latitude, float offset) {
    const float y = r * std::sin(latitude) + offset;
    // The normal follows the latitude alone, as moving a half does not turn it. v is the height as
    // a share of the total, 0 at the lowest point and 1 at the highest.
    profile.push_back({r * std::cos(latitude), y, std::cos(latitude), std::sin(latitude), (y + r + stretch) / total});
  };
  const int half = (rings + 1) / 2;
  for (int j = 0; j <= half; ++j) add(-engine::kPi / 2 + engine::kPi / 2 * static_cast<float>(j) / half, -stretch);
  // With a stretch the equator is added again at the upper offset, and the band between the two
  // equators is the straight wall. Without one the second equator would coincide with the first,
  // so it is skipped.
  for (int j = stretch > 0 ? 0 : 1; j <= half; ++j) add(engine::kPi / 2 * static_cast<float>(j) / half, stretch);
  b.lathe({profile}, segments);
}

// Ear clipping of a counter-clockwise outline; indices into `p`.
std::vector<std::uint32_t> triangulate(const std::vector<Vec2>& p) {
  auto cross = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  auto inside = [&](Vec2 q, Vec2 a, Vec2 b, Vec2 c) {
    return cross(a, b, q) >= 0 && cross(b, c, q) >= 0 && cross(c, a, q) >= 0;
  };
  std::vector<std::uint32_t> remaining(p.size());
  for (std::uint32_t i = 0; i < remaining.size(); ++i) remaining[i] = i;
  std::vector<std::uint32_t> out;
  std::size_t guard = 0;
  // A pass removes one corner or throws, and the guard bounds the loop as well. For the square
  // (0,0), (1,0), (1,1), (0,1), corner 0 goes first as triangle 3, 0, 1, and the remaining 1, 2, 3
  // make the second.
  while (remaining.size() > 3 && guard++ < p.size() * p.size()) {
    const std::size_t n = remaining.size();
    bool clipped = false;
    for (std::size_t i = 0; i < n && !clipped; ++i) {
      const std::uint32_t ia = remaining[(i + n - 1) % n], ib = remaining[i], ic = remaining[(i + 1) % n];
      const Vec2 a = p[ia], b = p[ib], c = p[ic];
      const float turn = cross(a, b, c);
      if (turn < 0) continue;  // a reflex corner is no ear
      bool blocked = false;
      for (std::uint32_t other : remaining) {
        if (other == ia || other == ib || other == ic) continue;
        // A point on the triangle's border blocks the ear too, but one that coincides with a
        // corner does not.
        if (inside(p[other], a, b, c) && !(p[other] == a || p[other] == b || p[other] == c)) {
          blocked = true;
          break;
        }
      }
      if (blocked) continue;
      if (turn > 0) out.insert(out.end(), {ia, ib, ic});  // collinear corners just go
      remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
    }
    if (!clipped) invalid("the polygon's outline crosses itself");
  }
  // The last three corners may lie on one line, in which case they add no triangle.
  if (remaining.size() == 3 && cross(p[remaining[0]], p[remaining[1]], p[remaining[2]]) > 0)
    out.insert(out.end(), remaining.begin(), remaining.end());
  return out;
}

void buildPolygon(Builder& b, std::vector<Vec2> outline, float height) {
  // Both the ear clipping and the wall normals below rely on a counter-clockwise outline. The
  // outline is a copy, so the caller's points keep their order.
  if (signedArea2(outline) < 0) std::reverse(outline.begin(), outline.end());
  const std::vector<std::uint32_t> triangles = triangulate(outline);
  Vec2 lo = outline[0], hi = outline[0];
  for (Vec2 q : outline) {
    lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
    hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
  }
  // One extent serves both axes, so the texture is not stretched: on a 4 by 2 outline u reaches 1
  // and v reaches 0.5.
  const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
  auto cap = [&](float y, float normalY) {
    // Each cap adds the outline's points again in the same order, so a triangle index plus this
    // offset is a vertex index.
    const auto first = static_cast<std::uint32_t>(b.data.vertices.size());
    for (Vec2 q : outline) b.vertex({q.x, y, q.y}, {0, normalY, 0}, {(q.x - lo.x) / extent, (q.y - lo.y) / extent});
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
      // Seen from below the outline's turn is reversed.
      if (normalY > 0)
        b.triangle(first + triangles[t], first + triangles[t + 1], first + triangles[t + 2]);
      else
        b.triangle(first + triangles[t], first + triangles[t + 2], first + triangles[t + 1]);
    }
  };
  cap(height, 1);
  // A height of 0 is a flat sheet seen from above, without an underside or walls.
  if (height <= 0) return;
  cap(0, -1);
  // The whole length is needed before the first wall, so that u can run from 0 to 1 around the
  // outline. On a 4 by 2 rectangle the first wall, 4 long, takes u from 0 to 1/3.
  float perimeter = 0;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec2 d = outline[(i + 1) % outline.size()] - outline[i];
    perimeter += std::sqrt(d.x * d.x + d.y * d.y);
  }
  float along = 0;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec2 q = outline[i], r = outline[(i + 1) % outline.size()], d = r - q;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length <= 0) continue;
    // Turns the edge direction towards the outside of a counter-clockwise outline: an edge along
    // +x has the interior at larger z and gets the normal (0, 0, -1).
    const Vec3 normal{d.y / length, 0, -d.x / length};
    const float u0 = along / perimeter, u1 = (along + length) / perimeter;
    along += length;
    // Walls do not share vertices with each other or with the caps, which keeps them flat and
    // their edges sharp.
    const auto a = b.vertex({q.x, 0, q.y}, normal, {u0, 0});
    const auto c = b.vertex({r.x, 0, r.y}, normal, {u1, 0});
    const auto e = b.vertex({r.x, height, r.y}, normal, {u1, 1});
    const auto f = b.vertex({q.x, height, q.y}, normal, {u0, 1});
    b.triangle(a, c, e);
    b.triangle(a, e, f);
  }
}

std::string keyOf(const MeshShape& s) {
  std::string key = std::to_string(static_cast<int>(s.kind));
  char number[32];
  auto add = [&](float v) {
    // Nine significant digits tell any two different floats apart, so different sizes do not fall
    // on one key.
    std::snprintf(number, sizeof number, " %.9g", static_cast<double>(v));
    key += number;
  };
  add(s.size.x), add(s.size.y), add(s.size.z), add(s.radius), add(s.height);
  key += " " + std::to_string(s.segments);
  // The points come last because their number varies; the fields before them have a fixed count.
  // Fields the kind does not use are in the key as well.
  for (Vec2 p : s.points) add(p.x), add(p.y);
  return key;
}

}  // namespace

MeshData buildMesh(const MeshShape& shape) {
  // Must come first: the generators divide by the segment count, the height and the outline's
  // extent without checking them.
  shape.validate();
  Builder b;
  switch (shape.kind) {
    case ShapeKind::Box:
      buildBox(b, shape.size);
      break;
    case ShapeKind::Plane:
      // A single quad facing up, centred on the origin, with no underside.
      b.face({}, {0, 1, 0}, {shape.size.x / 2, 0, 0}, {0, 0, shape.size.z / 2});
      break;
    case ShapeKind::Cylinder:
      buildCylinder(b, shape.radius, shape.height, shape.segments);
      break;
    case ShapeKind::Sphere:
      buildRounded(b, shape.radius, 0, shape.segments);
      break;
    case ShapeKind::Capsule:
      // The stretch is half the straight wall: radius 0.5 and height 2 give 0.5. Validation keeps
      // it from being negative.
      buildRounded(b, shape.radius, shape.height / 2 - shape.radius, shape.segments);
      break;
    case ShapeKind::Polygon:
      // Unlike the other solids, a polygon is not centred: it stands on y 0 and reaches up to its
      // height, at the x and z its points give.
      buildPolygon(b, shape.points, shape.height);
      break;
  }
  return std::move(b.data);
}

Mesh sharedMesh(const MeshShape& shape) {
  static std::map<std::string, Mesh> built;
  const std::string key = keyOf(shape);
  auto it = built.find(key);
  if (it != built.end()) return it->second;
  // An invalid shape throws here, before anything is stored. The map keeps its own reference, so a
  // mesh stays alive after its last user lets go and is handed out again.
  Mesh mesh = std::make_shared<const MeshData>(buildMesh(shape));
  built.emplace(key, mesh);
  return mesh;
}

}  // namespace render
