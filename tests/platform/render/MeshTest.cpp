/*
 * Checks generated geometry and textures by measuring them rather than by comparing stored copies.
 * Meshes are built from shapes, then tested for enclosed volume and for triangles that turn the
 * way their normals face. Other tests read mesh descriptions from JSON, both good and bad, and
 * compare the parts or the error text. Textures are judged by their bytes: repeatable for a seed,
 * different for another, and not flat.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/Error.h"
#include "platform/render/JsonReaders.h"
#include "platform/render/Mesh.h"
#include "platform/render/ProceduralTexture.h"

namespace {

using engine::Json;
using engine::Vec2;
using engine::Vec3;
using render::MeshShape;

// The volume a closed mesh encloses, positive when its triangles run counter-clockwise seen
// from outside (which in the engine's left-handed frame puts the cross product inwards).
double enclosedVolume(const render::MeshData& mesh) {
  // Sums the signed tetrahedra between the origin and each triangle. Parts outside the mesh cancel
  // out, so the origin may lie anywhere, but a gap or a flipped triangle shifts the total.
  double v = 0;
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    const Vec3 a = mesh.vertices[mesh.indices[t]].position, b = mesh.vertices[mesh.indices[t + 1]].position,
               c = mesh.vertices[mesh.indices[t + 2]].position;
    // Subtracted because the cross product points inwards here; adding would make a correct mesh
    // negative.
    v -= engine::dot(a, engine::cross(b, c)) / 6.0;
  }
  return v;
}

// Every triangle of some size turns the way its vertex normals face.
void expectWindingFollowsNormals(const render::MeshData& mesh) {
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    const auto& a = mesh.vertices[mesh.indices[t]];
    const auto& b = mesh.vertices[mesh.indices[t + 1]];
    const auto& c = mesh.vertices[mesh.indices[t + 2]];
    const Vec3 inwards = engine::cross(b.position - a.position, c.position - a.position);
    // The product's length is twice the triangle's area; near zero its direction is mostly
    // rounding noise.
    if (inwards.length() < 1e-4f) continue;  // the poles' slivers
    EXPECT_LT(engine::dot(inwards, a.normal + b.normal + c.normal), 0) << "triangle " << t / 3;
  }
}

// A regular polygon as triangles from its centre. With 16 sides and radius 2 this gives 12.25,
// against 12.57 for the full circle, so a cylinder is held to the volume of its facets.
double polygonArea(int sides, double r) { return 0.5 * sides * r * r * std::sin(2 * 3.14159265358979 / sides); }

TEST(Mesh, ShapesAreClosedFaceOutwardsAndEncloseTheirVolume) {
  const std::vector<Vec2> notch{{0, 0}, {30, 0}, {30, 20}, {15, 8}, {0, 20}};  // concave, counter-clockwise
  const std::vector<Vec2> notchClockwise(notch.rbegin(), notch.rend());
  // The full 30 x 20 rectangle less the notch, a triangle 30 wide and 20 - 8 = 12 deep: 600 - 180
  // = 420.
  const double notchArea = 30 * 20 - 0.5 * 30 * 12;
  struct Case {
    const char* name;
    MeshShape shape;
    double volume, tolerance;
  };
  // The sphere and the capsule are compared with the exact round volumes, which flat facets fall
  // short of, hence the 3% allowance. The capsule's height of 6 includes both caps, leaving a
  // cylinder of length 4. Both drawing directions of the notch must give the same positive volume.
  const Case cases[] = {
      {"box", MeshShape::box({2, 3, 4}), 24, 1e-4},
      {"cylinder", MeshShape::cylinder(2, 5, 16), polygonArea(16, 2) * 5, 1e-3},
      {"sphere", MeshShape::sphere(3, 48), 4.0 / 3 * 3.14159265 * 27, 0.03 * 113},
      {"capsule", MeshShape::capsule(1, 6, 48), 3.14159265 * 4 + 4.0 / 3 * 3.14159265, 0.03 * 16.8},
      {"polygon", MeshShape::polygon(notch, 10), notchArea * 10, 1e-2},
      {"polygon drawn clockwise", MeshShape::polygon(notchClockwise, 10), notchArea * 10, 1e-2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const render::MeshData mesh = render::buildMesh(c.shape);
    EXPECT_NEAR(enclosedVolume(mesh), c.volume, c.tolerance);
    expectWindingFollowsNormals(mesh);
  }
  // Open shapes face up.
  for (const MeshShape& open : {MeshShape::plane({4, 6}), MeshShape::polygon(notchClockwise, 0)}) {
    // A plane and a polygon of height 0 enclose nothing, so winding and normals are checked
    // instead of a volume. The outline is the clockwise one, and it must still face up.
    const render::MeshData mesh = render::buildMesh(open);
    expectWindingFollowsNormals(mesh);
    for (const render::Vertex& v : mesh.vertices) EXPECT_EQ(v.normal, (Vec3{0, 1, 0}));
  }
  EXPECT_EQ(render::sharedMesh(MeshShape::box({1, 2, 3})), render::sharedMesh(MeshShape::box({1, 2, 3})));
}

TEST(Mesh, AGroupFromDataKeepsEachPartsPoseAndMaterial) {
  const Json data = Json::parse(R"({"parts": [
      {"shape": "box", "size": [8, 2, 4], "position": [0, 1.5, 0]},
      {"shape": "cylinder", "radius": 1, "height": 0.8, "segments": 12, "position": [3, 0.5, 2],
       "rotation": {"euler": [0, 0, 90]}, "scale": [1, 1, 2],
       "material": {"color": [0.1, 0.1, 0.1], "lit": false,
                    "texture": {"pattern": "wood", "seed": 4, "size": 64, "colors": [[0.5, 0.3, 0.1]]}}},
      {"shape": "polygon", "points": [[0, 0], [4, 0], [0, 3]], "height": 1,
       "material": {"color": [1, 1, 1, 0.5], "texture": "sprites/x.png", "tiling": [2, 3]}}]})");
  // The second argument is the folder that relative texture paths are joined to, as the last part
  // shows.
  const render::MeshDescription mesh = render::meshFromJson(data, "/assets");
  ASSERT_EQ(mesh.parts.size(), 3u);
  EXPECT_EQ(mesh.parts[0].shape, MeshShape::box({8, 2, 4}));
  EXPECT_EQ(mesh.parts[0].position, (Vec3{0, 1.5f, 0}));
  EXPECT_FALSE(mesh.parts[0].material) << "uses the renderer's material";
  EXPECT_EQ(mesh.parts[1].shape, MeshShape::cylinder(1, 0.8f, 12));
  EXPECT_EQ(mesh.parts[1].scale, (Vec3{1, 1, 2}));
  ASSERT_TRUE(mesh.parts[1].material);
  EXPECT_FALSE(mesh.parts[1].material->lit);
  // std::get throws if the texture was read as a path, so this also checks that an object with a
  // pattern becomes a procedural texture.
  const auto& wood = std::get<render::ProceduralTexture>(mesh.parts[1].material->texture);
  EXPECT_EQ(wood.pattern, render::TexturePattern::Wood);
  EXPECT_EQ(wood.seed, 4u);
  EXPECT_EQ(wood.size, 64);
  const render::SurfaceMaterial& glass = *mesh.parts[2].material;
  EXPECT_TRUE(glass.isBlended()) << "an alpha below 1 blends";
  EXPECT_EQ(std::get<std::filesystem::path>(glass.texture), std::filesystem::path("/assets/sprites/x.png"));
  EXPECT_EQ(glass.tiling, (Vec2{2, 3}));

  // A shape without a "parts" list is read as a group of one.
  EXPECT_EQ(render::meshFromJson(Json::parse(R"({"shape": "plane", "size": [3, 5]})"), "").parts.at(0).shape,
            MeshShape::plane({3, 5}));
}

TEST(Mesh, BadDataSaysWhatIsWrong) {
  // Each message is a fragment to be found in the error text. The capsule is 3 high where radius 2
  // needs 4. The outline that crosses itself also has a net area of 0, its two halves cancelling,
  // yet it must be told apart from the one whose points lie on a line.
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"shape": "cone"})", "unknown shape \"cone\""},
      {R"({"shape": "box", "size": [1, 0, 1]})", "a box needs a positive size"},
      {R"({"shape": "box", "colour": [1, 0, 0]})", "has no field 'colour'"},
      {R"({"shape": "capsule", "radius": 2, "height": 3})", "at least twice its radius"},
      {R"({"shape": "polygon", "points": [[0, 0], [1, 1]]})", "at least three points"},
      {R"({"shape": "polygon", "points": [[0, 0], [1, 1], [2, 2]]})", "encloses no area"},
      {R"({"shape": "polygon", "points": [[0, 0], [2, 2], [2, 0], [0, 2]]})", "crosses itself"},
      {R"({"shape": "sphere", "segments": 2})", "3 to 1024 segments"},
      {R"({"parts": []})", "a list of mesh parts"},
      {R"({"parts": [{"shape": "box", "material": {"texture": {"pattern": "marble"}}}]})", "unknown texture pattern"},
      {R"({"parts": [{"shape": "box", "material": {"color": "red"}}]})", "color"},
      {R"({"parts": [{"shape": "box", "material": {"texture": {"pattern": "wood", "size": 9000}}}]})", "8 to 4096"},
  };
  for (const auto& c : cases) {
    try {
      // Reading and building share one try block, so a case passes whichever of the two steps
      // rejects the data.
      render::buildMesh(render::meshFromJson(Json::parse(c.json), "").parts.at(0).shape);
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const engine::EngineError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << ": " << e.what();
    }
  }
}

TEST(ProceduralTexture, TheSameSeedGivesTheSamePixelsAndAnotherSeedOthers) {
  for (const auto pattern :
       {render::TexturePattern::Wood, render::TexturePattern::Tiles, render::TexturePattern::Carpet,
        render::TexturePattern::Concrete, render::TexturePattern::Checker}) {
    SCOPED_TRACE(static_cast<int>(pattern));
    // Seed 7, 64 pixels a side, and an empty colour list that leaves the pattern its own colours.
    const render::ProceduralTexture a{pattern, 7, 64, {}};
    const auto first = a.generate(), again = a.generate();
    const auto bytes = [](const render::Texture2D& t) {
      return std::vector<std::uint8_t>(t.rawTextureData().begin(), t.rawTextureData().end());
    };
    EXPECT_EQ(bytes(*first), bytes(*again));
    EXPECT_EQ(first->gpuPixels()[0].a, 255) << "uploaded";
    // The checker is left out: nothing is claimed about its seed.
    if (pattern != render::TexturePattern::Checker) {
      EXPECT_NE(bytes(*first), bytes(*render::ProceduralTexture{pattern, 8, 64, {}}.generate()));
    }
    // Not flat: the pattern shows.
    int lo = 255, hi = 0;
    // Steps by four bytes, one pixel, so a single channel is compared across the picture.
    for (std::size_t i = 0; i < first->rawTextureData().size(); i += 4) {
      lo = std::min<int>(lo, first->rawTextureData()[i]);
      hi = std::max<int>(hi, first->rawTextureData()[i]);
    }
    EXPECT_GT(hi - lo, 20);
  }
  // Colours given in data replace the pattern's own.
  const auto red = render::ProceduralTexture{render::TexturePattern::Tiles, 1, 32, {{0.9f, 0.1f, 0.1f, 1}}}.generate();
  long r = 0, g = 0;
  for (const render::Color32 c : red->gpuPixels()) r += c.r, g += c.g;
  // The given colour has nine times as much red as green; asking for three leaves room for the
  // pattern's shading.
  EXPECT_GT(r, 3 * g);
  // A side of 4 is below the smallest size, 8, named in the error for bad data.
  EXPECT_THROW(render::ProceduralTexture({render::TexturePattern::Wood, 0, 4, {}}).generate(), engine::EngineError);
}

}  // namespace
