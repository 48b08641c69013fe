/*
 * Builds a room once, in the constructor, as a flat list of posed shapes, then answers ray queries
 * against it. Radii, surfaces and feature points are derived from the finished list, so these
 * steps have to follow the last shape added. A shape's index ties the results together: the radius
 * and surface tables run parallel to the shape list, and a hit reports the same index. Raycasts
 * leave the scene unchanged and number extra shapes after the room's own.
 */
#include "platform/sim/RoomScene.h"

#include <cmath>

#include "platform/sim/Random.h"

namespace sim {

namespace {

// Feature points per square metre of textured surface: about what a phone's tracking keeps of
// a patterned floor.
constexpr float kFeatureDensity = 80;
constexpr float kFloorThickness = 0.02f;
// Furniture tops smaller than this hold no plane.
constexpr float kMinSurfaceArea = 0.04f;

Shape block(std::string name, ShapeRole role, Vec3 centre, Quat rotation, Vec3 size, const Material& m) {
  return Shape{std::move(name), ShapeKind::Box, role, Pose{centre, rotation}, size, m};
}

// With x and z near zero a unit quaternion can only turn about Y, whatever the angle; a box tipped
// upside down about X has x = 1 and fails.
bool isYawOnly(Quat q) { return std::fabs(q.x) < 1e-6f && std::fabs(q.z) < 1e-6f; }

}  // namespace

RoomScene::RoomScene(const RoomDescription& room) {
  const float w = room.floor.width, d = room.floor.depth;
  // The slab's centre lies half its thickness down, at y = -0.01, which puts the walking surface
  // exactly at y = 0.
  m_shapes.push_back(
      block("floor", ShapeRole::Floor, {0, -kFloorThickness / 2, 0}, Quat::identity(), {w, kFloorThickness, d},
            room.floor.material));
  const float t = room.walls.thickness, h = room.walls.height;
  const Material& wm = room.walls.material;
  // Inner wall faces lie on the floor's edges: with depth 4 and thickness 0.1 the north wall is
  // centred at z = 2.05 and spans 2.0 to 2.1. North and south are longer by two thicknesses to
  // close the corners, since east and west cover only the depth.
  m_shapes.push_back(block("wall/north", ShapeRole::Wall, {0, h / 2, d / 2 + t / 2}, {}, {w + 2 * t, h, t}, wm));
  m_shapes.push_back(block("wall/south", ShapeRole::Wall, {0, h / 2, -d / 2 - t / 2}, {}, {w + 2 * t, h, t}, wm));
  m_shapes.push_back(block("wall/east", ShapeRole::Wall, {w / 2 + t / 2, h / 2, 0}, {}, {t, h, d}, wm));
  m_shapes.push_back(block("wall/west", ShapeRole::Wall, {-w / 2 - t / 2, h / 2, 0}, {}, {t, h, d}, wm));
  for (const auto& f : room.furniture) addFurniture(f);
  for (const auto& c : room.distractors) {
    m_shapes.push_back(Shape{c.name, c.kind, ShapeRole::Distractor,
                             Pose{{c.position.x, c.elevation + c.size.y / 2, c.position.y}, yawRotation(c.yaw)}, c.size,
                             c.material});
  }
  for (const auto& s : m_shapes) m_radii.push_back(boundingRadius(s));
  addSurfaces();
  addFeaturePoints();
}

void RoomScene::addFurniture(const FurnitureDescription& f) {
  // The origin of a piece is the middle of its underside, so local heights below count up from its
  // elevation, and one yaw turns all its parts together.
  const Pose base{{f.position.x, f.elevation, f.position.y}, yawRotation(f.yaw)};
  auto part = [&](const std::string& suffix, Vec3 localCentre, Vec3 size) {
    m_shapes.push_back(block(suffix.empty() ? f.name : f.name + "/" + suffix, ShapeRole::Furniture,
                             base.apply(localCentre), base.rotation, size, f.material));
  };
  const Vec3 s = f.size;
  switch (f.kind) {
    case FurnitureKind::Box: part("", {0, s.y / 2, 0}, s); break;
    case FurnitureKind::Table: {
      part("top", {0, s.y - f.topThickness / 2, 0}, {s.x, f.topThickness, s.z});
      const float legHeight = s.y - f.topThickness;
      // Leg centres sit a full leg thickness in from the edge: a 1.2 m top with 0.06 m legs gives
      // lx = 0.54, so a leg spans 0.51 to 0.57 and the top overhangs by 0.03.
      const float lx = s.x / 2 - f.legThickness, lz = s.z / 2 - f.legThickness;
      int n = 1;
      for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
          part("leg" + std::to_string(n++), {sx * lx, legHeight / 2, sz * lz}, {f.legThickness, legHeight, f.legThickness});
      break;
    }
    case FurnitureKind::Sofa: {
      // Arms a sixth of the width each, the back a quarter of the depth; the seat between them.
      const float arm = s.x / 6, back = s.z / 4, armHeight = f.seatHeight + (s.y - f.seatHeight) / 3;
      // The back takes the -Z side, so seat and arms shift by back / 2 toward +Z to fill the
      // remaining depth without overlapping it.
      part("seat", {0, f.seatHeight / 2, back / 2}, {s.x - 2 * arm, f.seatHeight, s.z - back});
      part("back", {0, s.y / 2, -s.z / 2 + back / 2}, {s.x, s.y, back});
      part("arm1", {-s.x / 2 + arm / 2, armHeight / 2, back / 2}, {arm, armHeight, s.z - back});
      part("arm2", {s.x / 2 - arm / 2, armHeight / 2, back / 2}, {arm, armHeight, s.z - back});
      break;
    }
  }
}

void RoomScene::addSurfaces() {
  m_surfaceOfShape.assign(m_shapes.size(), -1);
  for (int i = 0; i < static_cast<int>(m_shapes.size()); ++i) {
    const Shape& s = m_shapes[i];
    // Furniture is judged part by part, so a sofa's seat and arms can each become a surface, while
    // a 0.06 m table leg (0.0036 m²) falls below the area limit.
    const bool candidate = s.role == ShapeRole::Floor || (s.role == ShapeRole::Furniture && s.kind == ShapeKind::Box);
    if (!candidate || !isYawOnly(s.pose.rotation) || s.size.x * s.size.z < kMinSurfaceArea) continue;
    m_surfaceOfShape[i] = static_cast<int>(m_surfaces.size());
    m_surfaces.push_back(Surface{i, Pose{s.pose.apply({0, s.size.y / 2, 0}), s.pose.rotation},
                                 {s.size.x / 2, s.size.z / 2}, s.material.textured()});
  }
}

void RoomScene::addFeaturePoints() {
  std::uint64_t nextId = 1;
  for (std::size_t i = 0; i < m_shapes.size(); ++i) {
    const Shape& s = m_shapes[i];
    if (!s.material.textured()) continue;
    // Mixing in the index seeds shapes that share a material differently; inserting a shape
    // earlier in the list therefore changes the points of those after it.
    Random rng(mixSeed(s.material.seed, i));
    const Vec3 half = s.size * 0.5f;
    // Points on the unit shape, scaled out; faces turned down are never seen.
    auto emit = [&](float area, const auto& sampleUnit) {
      // The random fraction added before truncation keeps small faces from always rounding down:
      // 0.02 m² asks for 1.6 points and gets one or two.
      const int count = static_cast<int>(area * kFeatureDensity + static_cast<float>(rng.unit()));
      for (int k = 0; k < count; ++k) {
        Vec3 p, n;
        sampleUnit(p, n);
        const Vec3 local{p.x * half.x, p.y * half.y, p.z * half.z};
        const Vec3 localNormal = Vec3{n.x / half.x, n.y / half.y, n.z / half.z}.normalized();
        m_features.push_back({nextId++, s.pose.apply(local), s.pose.applyToDirection(localNormal)});
      }
    };
    switch (s.kind) {
      case ShapeKind::Box:
        for (int axis = 0; axis < 3; ++axis)
          for (float sign : {-1.0f, 1.0f}) {
            if (axis == 1 && sign < 0) continue;
            const float area = axis == 0 ? s.size.y * s.size.z : axis == 1 ? s.size.x * s.size.z : s.size.x * s.size.y;
            emit(area, [&](Vec3& p, Vec3& n) {
              // The face's own coordinate is drawn too, then overwritten; skipping that draw would
              // shift the random sequence and move the shape's later points.
              float c[3] = {rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1)};
              c[axis] = sign;
              p = {c[0], c[1], c[2]};
              n = {axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0};
            });
          }
        break;
      case ShapeKind::Cylinder:
        // Circumference times height, with size.x as the diameter; the points go on the side only,
        // none on the caps.
        emit(engine::kPi * s.size.x * s.size.y, [&](Vec3& p, Vec3& n) {
          const float a = rng.uniform(0, 2 * engine::kPi);
          p = {std::cos(a), rng.uniform(-1, 1), std::sin(a)};
          n = {p.x, 0, p.z};
        });
        break;
      case ShapeKind::Sphere:
        emit(engine::kPi * s.size.x * s.size.z, [&](Vec3& p, Vec3& n) {
          // Drawing y evenly spreads points evenly over a sphere's area, because bands of equal
          // height have equal area; r is the circle's radius at that height.
          const float y = rng.uniform(-0.2f, 1), a = rng.uniform(0, 2 * engine::kPi), r = std::sqrt(1 - y * y);
          p = {r * std::cos(a), y, r * std::sin(a)};
          n = p;
        });
        break;
    }
  }
}

int RoomScene::surfaceOf(int shape) const {
  // Indices of extra shapes lie past the table and give -1, so a hit's shape index can be passed
  // in directly.
  return shape >= 0 && shape < static_cast<int>(m_surfaceOfShape.size()) ? m_surfaceOfShape[shape] : -1;
}

std::optional<SceneHit> RoomScene::raycast(const Ray& ray, float maxDistance, std::span<const Shape> extra) const {
  std::optional<SceneHit> best;
  // Shrinks to the nearest hit so far, so a later shape can replace it only when it is no farther
  // away.
  float limit = maxDistance;
  auto test = [&](const Shape& s, float radius, int index) {
    // Cheap rejection on the bounding sphere first.
    const Vec3 toCentre = s.pose.position - ray.origin;
    const float along = dot(toCentre, ray.direction);
    const float missSq = toCentre.sqrLength() - along * along;
    // Needs a unit ray direction. Skips spheres the ray passes by, those wholly behind the origin
    // and those starting beyond the current limit: radius 0.5 with the centre 0.6 off the ray
    // gives 0.36 > 0.25.
    if (missSq > radius * radius || along + radius < 0 || along - radius > limit) return;
    if (auto hit = intersect(s, ray, limit)) {
      limit = hit->distance;
      best = SceneHit{hit->distance, ray.at(hit->distance), hit->normal, index};
    }
  };
  for (std::size_t i = 0; i < m_shapes.size(); ++i) test(m_shapes[i], m_radii[i], static_cast<int>(i));
  for (std::size_t i = 0; i < extra.size(); ++i)
    test(extra[i], boundingRadius(extra[i]), static_cast<int>(m_shapes.size() + i));
  return best;
}

}  // namespace sim
