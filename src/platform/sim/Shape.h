#pragma once
// The room as a scene description: shapes with poses, sizes and material descriptions. A
// renderer draws them; the room's visibility, depth and plane computations cast rays at them.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/Math.h"
#include "platform/sim/Pose.h"

namespace sim {

// How a surface is drawn. Every pattern but Plain carries visible texture, which is what the
// phone's tracking needs to find feature points.
enum class Pattern { Plain, Wood, Tiles, Carpet, Concrete, Fabric };

const char* patternName(Pattern pattern);

struct Material {
  Pattern pattern = Pattern::Plain;
  engine::Color color{0.8f, 0.8f, 0.8f, 1};
  engine::Color accent{0.6f, 0.6f, 0.6f, 1};  // second colour of the pattern (grain, grout, fibres)
  float patternSize = 0.1f;                   // metres: board width, tile edge, fibre scale
  std::uint32_t seed = 0;                     // drives the pattern's variation
  bool textured() const { return pattern != Pattern::Plain; }
};

// A box, a cylinder standing along its local Y axis, or a sphere (an ellipsoid when the sizes
// differ). `size` is the full extent along the shape's local axes.
enum class ShapeKind { Box, Cylinder, Sphere };

// What a shape is in the room.
enum class ShapeRole { Floor, Wall, Furniture, Distractor, Car };

struct Shape {
  std::string name;
  ShapeKind kind = ShapeKind::Box;
  ShapeRole role = ShapeRole::Furniture;
  Pose pose;  // centre of the shape
  Vec3 size = Vec3::one();
  Material material;
};

struct ShapeHit {
  float distance = 0;
  Vec3 normal;  // outward, unit length
};

// Nearest entry of the ray into the shape within maxDistance; none from inside the shape.
std::optional<ShapeHit> intersect(const Shape& shape, const Ray& ray, float maxDistance);

// Whether a point lies inside the shape (its surface included).
bool contains(const Shape& shape, Vec3 point);

// Radius of a sphere around the shape's centre that holds it.
float boundingRadius(const Shape& shape);

}  // namespace sim
