#pragma once
// Meshes built in code from a few shapes, and groups of them (each part with its own local pose
// and, optionally, its own material).
//
// Shapes, in the shape's own frame (world units, Y up):
//   box(size)                  centred, size along x, y, z
//   plane(size)                the XZ plane facing +Y, centred, size along x and z
//   cylinder(radius, height)   axis Y, centred
//   sphere(radius)             centred
//   capsule(radius, height)    axis Y, centred, height end to end (at least 2 x radius)
//   polygon(points, height)    outline (x, z) in the XZ plane extruded from y = 0 up to `height`;
//                              height 0 gives the flat polygon facing +Y. Any winding; simple
//                              outlines, concave ones too.
// Triangles are counter-clockwise seen from outside. Texture coordinates run 0..1 over each
// box face, the plane, polygon caps, and around and along the round shapes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/SurfaceMaterial.h"

namespace render {

struct Vertex {
  engine::Vec3 position;
  engine::Vec3 normal;
  engine::Vec2 uv;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
};

// Shared, immutable once built: the renderer keeps its GPU copy while the mesh lives.
using Mesh = std::shared_ptr<const MeshData>;

enum class ShapeKind { Box, Plane, Cylinder, Sphere, Capsule, Polygon };

struct MeshShape {
  ShapeKind kind = ShapeKind::Box;
  engine::Vec3 size{1, 1, 1};        // box; plane (x and z)
  float radius = 0.5f;               // cylinder, sphere, capsule
  float height = 1;                  // cylinder, capsule, polygon
  int segments = 24;                 // around the axis of round shapes
  std::vector<engine::Vec2> points;  // polygon outline, (x, z)

  static MeshShape box(engine::Vec3 size);
  static MeshShape plane(engine::Vec2 size);
  static MeshShape cylinder(float radius, float height, int segments = 24);
  static MeshShape sphere(float radius, int segments = 24);
  static MeshShape capsule(float radius, float height, int segments = 24);
  static MeshShape polygon(std::vector<engine::Vec2> points, float height = 0);

  // Fails with an engine error on sizes that make no mesh (negative, too few points, …).
  void validate() const;
  friend bool operator==(const MeshShape&, const MeshShape&) = default;
};

// Throws an engine error when the shape is invalid.
MeshData buildMesh(const MeshShape& shape);
// The same mesh for equal shapes for the whole run (shapes from data repeat a lot).
Mesh sharedMesh(const MeshShape& shape);

struct MeshPart {
  MeshShape shape;
  engine::Vec3 position;
  engine::Quat rotation;
  engine::Vec3 scale{1, 1, 1};
  std::optional<SurfaceMaterial> material;  // none: the owner's material
  friend bool operator==(const MeshPart&, const MeshPart&) = default;
};

// One shape or a group of shapes.
struct MeshDescription {
  std::vector<MeshPart> parts;

  static MeshDescription single(MeshShape shape) { return {{MeshPart{std::move(shape), {}, {}, {1, 1, 1}, {}}}}; }
  friend bool operator==(const MeshDescription&, const MeshDescription&) = default;
};

}  // namespace render
