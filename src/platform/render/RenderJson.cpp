/*
 * Converts meshes, materials and camera intrinsics to and from JSON. Readers start from a
 * default-constructed value, overwrite the fields whose keys are present and refuse unknown keys.
 * Most writers do the reverse and leave out fields equal to that same default, so changing a
 * default also changes what existing data means. Shapes have one reader and one writer, shared by
 * lone shapes and the parts of a group, and materials nest inside parts.
 */
#include "platform/render/RenderJson.h"

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace render {

using engine::Json;

namespace {

// Fails on keys outside `allowed`; `what` names the record in the message.
void onlyKeys(const Json& j, const char* what, std::initializer_list<std::string_view> allowed) {
  // The type is checked first because the loop below needs an object. Refusing unknown keys turns
  // a misspelt field into an error where it would otherwise quietly keep its default.
  if (!j.is_object()) engine::throwFieldError(j, what);
  for (const auto& [key, value] : j.items()) {
    bool known = false;
    for (std::string_view a : allowed) known = known || key == a;
    if (!known) throw engine::EngineError(std::string(what) + " has no field '" + key + "'");
  }
}

// Leaves `out` untouched when the key is absent, so the caller's initial value acts as the
// default. Errors gain the key as a prefix, which tells the reader of the message which field was
// wrong.
template <class T>
void readIf(const Json& j, const char* key, T& out) {
  if (auto it = j.find(key); it != j.end()) {
    try {
      engine::readField(*it, out, nullptr);
    } catch (const std::exception& e) {
      throw engine::EngineError(std::string(key) + ": " + e.what());
    }
  }
}

struct ShapeName {
  const char* name;
  ShapeKind kind;
};
// Serves both directions, name to kind and kind to name. A new ShapeKind needs a row here, or
// writing it throws; the list of names in the error message below is kept by hand.
constexpr ShapeName kShapeNames[] = {{"box", ShapeKind::Box},           {"plane", ShapeKind::Plane},
                                     {"cylinder", ShapeKind::Cylinder}, {"sphere", ShapeKind::Sphere},
                                     {"capsule", ShapeKind::Capsule},   {"polygon", ShapeKind::Polygon}};

ShapeKind shapeKindNamed(const Json& j) {
  const auto it = j.find("shape");
  if (it == j.end() || !it->is_string()) engine::throwFieldError(j, "a mesh with a \"shape\" name");
  const std::string name = it->get<std::string>();
  for (const ShapeName& s : kShapeNames)
    if (name == s.name) return s.kind;
  throw engine::EngineError("unknown shape \"" + name + "\" (box, plane, cylinder, sphere, capsule or polygon)");
}

const char* shapeKindName(ShapeKind kind) {
  for (const ShapeName& s : kShapeNames)
    if (kind == s.kind) return s.name;
  throw engine::EngineError("a mesh shape without a name (" + std::to_string(static_cast<int>(kind)) + ")");
}

// Writes `value` under `key` unless it equals `fallback`, what reading gives when the key is absent.
template <class T>
void writeIf(Json& j, const char* key, const T& value, const T& fallback) {
  if (!(value == fallback)) j[key] = engine::writeField(value, nullptr);
}

// Expects the caller to have checked the keys, since the allowed set differs between a lone shape
// and a part. A new shape key has to be added to both of those lists.
MeshShape readShape(const Json& j) {
  MeshShape shape;
  shape.kind = shapeKindNamed(j);
  if (shape.kind == ShapeKind::Plane) {
    engine::Vec2 size{1, 1};
    readIf(j, "size", size);
    // A plane's size has two numbers in data, for x and z: 2 by 3 becomes (2, 0, 3). writeShape
    // picks the same two out again.
    shape.size = {size.x, 0, size.y};
  } else {
    readIf(j, "size", shape.size);
  }
  readIf(j, "radius", shape.radius);
  readIf(j, "height", shape.height);
  readIf(j, "segments", shape.segments);
  readIf(j, "points", shape.points);
  // Runs last, when the fields that belong together are all in place, so bad sizes fail on reading
  // instead of when the mesh is built.
  shape.validate();
  return shape;
}

// The keys of a shape, inside a shape or a part's object.
void writeShape(const MeshShape& shape, Json& j) {
  // Has to equal the value readShape starts from, or omitted fields would read back differently.
  const MeshShape fallback;
  // Written for every shape, as the reader has no default for it.
  j["shape"] = shapeKindName(shape.kind);
  if (shape.kind == ShapeKind::Plane)
    writeIf(j, "size", engine::Vec2{shape.size.x, shape.size.z}, engine::Vec2{1, 1});
  else
    writeIf(j, "size", shape.size, fallback.size);
  writeIf(j, "radius", shape.radius, fallback.radius);
  writeIf(j, "height", shape.height, fallback.height);
  writeIf(j, "segments", shape.segments, fallback.segments);
  writeIf(j, "points", shape.points, fallback.points);
}

Json textureJson(const TextureSource& texture) {
  // One overload for each kind of texture source, chosen by std::visit. A new alternative in the
  // variant will not compile until it is handled here.
  struct Writer {
    // Null stands for no texture; materialJson then leaves the key out.
    Json operator()(std::monostate) const { return nullptr; }
    Json operator()(const ProceduralTexture& p) const {
      const ProceduralTexture fallback;
      // The pattern is written even when it is the default, because materialFromJson requires a
      // name.
      Json j = {{"pattern", texturePatternName(p.pattern)}};
      writeIf(j, "seed", p.seed, fallback.seed);
      writeIf(j, "size", p.size, fallback.size);
      writeIf(j, "colors", p.colors, fallback.colors);
      return j;
    }
    // Absolute, so that it reads back to the same file whatever folder it was resolved against.
    Json operator()(const std::filesystem::path& file) const {
      return std::filesystem::absolute(file).generic_string();
    }
    // Throwing stops the whole write, so the picture is not dropped silently.
    Json operator()(const std::shared_ptr<const Texture2D>&) const {
      throw engine::EngineError("a material with a picture made in code, which data cannot hold");
    }
  };
  return std::visit(Writer{}, texture);
}

}  // namespace

MeshShape meshShapeFromJson(const Json& j) {
  onlyKeys(j, "a mesh shape", {"shape", "size", "radius", "height", "segments", "points"});
  return readShape(j);
}

MeshDescription meshFromJson(const Json& j, const std::filesystem::path& baseDir) {
  if (!j.is_object()) engine::throwFieldError(j, "a mesh");
  // Without "parts" the object itself is the shape, giving one part at the default pose with no
  // material.
  if (!j.contains("parts")) return MeshDescription::single(meshShapeFromJson(j));
  // A group takes no other key, so shape fields beside "parts" are an error.
  onlyKeys(j, "a group of meshes", {"parts"});
  const Json& parts = j["parts"];
  if (!parts.is_array() || parts.empty()) engine::throwFieldError(parts, "a list of mesh parts");
  MeshDescription mesh;
  for (const Json& p : parts) {
    onlyKeys(p, "a mesh part",
             {"shape", "size", "radius", "height", "segments", "points", "position", "rotation", "scale", "material"});
    // Starts with the default pose and unit scale, which the three reads below replace where data
    // gives them.
    MeshPart part{readShape(p), {}, {}, {1, 1, 1}, {}};
    readIf(p, "position", part.position);
    readIf(p, "rotation", part.rotation);
    readIf(p, "scale", part.scale);
    // When the key is missing the material stays empty, which is different from a default
    // material: an empty one lets the mesh renderer's own apply.
    if (auto it = p.find("material"); it != p.end()) part.material = materialFromJson(*it, baseDir);
    mesh.parts.push_back(std::move(part));
  }
  return mesh;
}

SurfaceMaterial materialFromJson(const Json& j, const std::filesystem::path& baseDir) {
  onlyKeys(j, "a material", {"color", "lit", "transparent", "tiling", "texture"});
  SurfaceMaterial m;
  readIf(j, "color", m.color);
  readIf(j, "lit", m.lit);
  readIf(j, "transparent", m.transparent);
  readIf(j, "tiling", m.tiling);
  if (auto it = j.find("texture"); it != j.end()) {
    const Json& t = *it;
    if (t.is_string()) {
      const std::filesystem::path file = t.get<std::string>();
      // Relative names are joined to the base folder: "floor.png" under "assets" becomes
      // "assets/floor.png".
      m.texture = file.is_absolute() ? file : baseDir / file;
    } else if (t.is_object()) {
      onlyKeys(t, "a procedural texture", {"pattern", "seed", "size", "colors"});
      ProceduralTexture p;
      std::string pattern;
      readIf(t, "pattern", pattern);
      p.pattern = texturePatternNamed(pattern);
      readIf(t, "seed", p.seed);
      readIf(t, "size", p.size);
      readIf(t, "colors", p.colors);
      // The same range that ProceduralTexture::generate enforces, tested here so that bad data
      // fails while it is read.
      if (p.size < 8 || p.size > 4096) engine::throwFieldError(t, "a procedural texture of 8 to 4096 pixels");
      m.texture = std::move(p);
    } else if (!t.is_null()) {
      // Null is accepted as no texture; numbers, lists and booleans end up here.
      engine::throwFieldError(t, "a texture file name or a procedural texture");
    }
  }
  return m;
}

CameraIntrinsics intrinsicsFromJson(const Json& j) {
  onlyKeys(j, "camera intrinsics", {"fx", "fy", "cx", "cy", "width", "height"});
  CameraIntrinsics k;
  readIf(j, "fx", k.fx);
  readIf(j, "fy", k.fy);
  readIf(j, "cx", k.cx);
  readIf(j, "cy", k.cy);
  readIf(j, "width", k.width);
  readIf(j, "height", k.height);
  // Phrased as a negated "all positive" so that NaN fails too, since its comparisons are false.
  // The centre cx, cy may have any value.
  if (!(k.fx > 0 && k.fy > 0 && k.width > 0 && k.height > 0)) {
    engine::throwFieldError(j, "intrinsics with positive fx, fy, width and height");
  }
  return k;
}

Json meshShapeJson(const MeshShape& shape) {
  Json j = Json::object();
  writeShape(shape, j);
  return j;
}

Json meshJson(const MeshDescription& mesh) {
  const MeshPart plain;
  if (mesh.parts.size() == 1) {
    const MeshPart& only = mesh.parts.front();
    // A single part at the default pose without a material is written as a bare shape, the short
    // form meshFromJson accepts. Any difference in pose, scale or material forces the list form,
    // as a bare shape has no keys for them.
    if (only.position == plain.position && only.rotation == plain.rotation && only.scale == plain.scale &&
        !only.material)
      return meshShapeJson(only.shape);
  }
  Json parts = Json::array();
  for (const MeshPart& part : mesh.parts) {
    Json p = Json::object();
    writeShape(part.shape, p);
    writeIf(p, "position", part.position, plain.position);
    writeIf(p, "rotation", part.rotation, plain.rotation);
    writeIf(p, "scale", part.scale, plain.scale);
    if (part.material) p["material"] = materialJson(*part.material);
    parts.push_back(std::move(p));
  }
  return {{"parts", std::move(parts)}};
}

Json materialJson(const SurfaceMaterial& material) {
  const SurfaceMaterial fallback;
  Json j = Json::object();
  writeIf(j, "color", material.color, fallback.color);
  writeIf(j, "lit", material.lit, fallback.lit);
  writeIf(j, "transparent", material.transparent, fallback.transparent);
  writeIf(j, "tiling", material.tiling, fallback.tiling);
  if (Json texture = textureJson(material.texture); !texture.is_null()) j["texture"] = std::move(texture);
  return j;
}

Json intrinsicsJson(const CameraIntrinsics& k) {
  // All six values are written, defaults included, unlike the other writers here.
  return {{"fx", engine::floatJson(k.fx)},
          {"fy", engine::floatJson(k.fy)},
          {"cx", engine::floatJson(k.cx)},
          {"cy", engine::floatJson(k.cy)},
          {"width", k.width},
          {"height", k.height}};
}

}  // namespace render
