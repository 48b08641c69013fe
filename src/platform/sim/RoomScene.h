#pragma once
// The still part of a room as shapes (floor, walls, furniture, clutter), the horizontal surfaces
// on which a phone finds planes, and the feature points its tracking sees on textured surfaces.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/sim/RoomDescription.h"
#include "platform/sim/Shape.h"

namespace sim {

// An upward-facing surface: the floor or the top of a piece of furniture. `frame` sits at the
// centre of the surface, turned only about the up axis; the surface spans ±halfExtents along the
// frame's X and Z.
struct Surface {
  int shape = -1;  // index of the shape whose top it is
  Pose frame;
  engine::Vec2 halfExtents;
  bool textured = false;
};

struct FeaturePoint {
  std::uint64_t id = 0;
  Vec3 position;
  Vec3 normal;
};

struct SceneHit {
  float distance = 0;
  Vec3 point;
  Vec3 normal;
  // Index into the scene's shapes, or shapes().size() + i for the i-th extra shape.
  int shape = -1;
};

class RoomScene {
 public:
  explicit RoomScene(const RoomDescription& room);

  const std::vector<Shape>& shapes() const { return m_shapes; }
  const std::vector<Surface>& surfaces() const { return m_surfaces; }
  const std::vector<FeaturePoint>& featurePoints() const { return m_features; }
  // The surface that is the top of `shape`, or -1.
  int surfaceOf(int shape) const;

  // Nearest hit of the ray on the room's shapes and on `extra` (moving shapes such as the car).
  std::optional<SceneHit> raycast(const Ray& ray, float maxDistance, std::span<const Shape> extra = {}) const;

 private:
  void addFurniture(const FurnitureDescription& f);
  void addSurfaces();
  void addFeaturePoints();

  std::vector<Shape> m_shapes;
  std::vector<float> m_radii;  // bounding radius of each shape
  std::vector<Surface> m_surfaces;
  std::vector<int> m_surfaceOfShape;
  std::vector<FeaturePoint> m_features;
};

}  // namespace sim
