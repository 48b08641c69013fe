/*
 * Reads shapes, meshes, materials and camera intrinsics out of JSON objects. The readers first
 * reject unknown keys, then overwrite defaults with the fields that are present, then check the
 * result, so a misspelt key fails instead of quietly leaving a default. Meshes nest the shape and
 * material readers for their parts, handing the base directory down for texture files. Failures
 * leave as exceptions, and no partly filled value is returned.
 */
#include "platform/render/JsonReaders.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace render {

using engine::Json;

namespace {

// Fails on keys outside `allowed`; `what` names the record in the message.
void onlyKeys(const Json& j, const char* what, std::initializer_list<std::string_view> allowed) {
  // Checked first because the loop below needs key and value pairs.
  if (!j.is_object()) engine::throwFieldError(j, what);
  for (const auto& [key, value] : j.items()) {
    bool known = false;
    for (std::string_view a : allowed) known = known || key == a;
    if (!known) throw engine::EngineError(std::string(what) + " has no field '" + key + "'");
  }
}

template <class T>
void readIf(const Json& j, const char* key, T& out) {
  // A missing key leaves the caller's default in place. A key that is present but null is not
  // missing and goes to the field reader.
  if (auto it = j.find(key); it != j.end()) {
    try {
      engine::readField(*it, out, nullptr);
    } catch (const std::exception& e) {
      // The key is put in front of the message, since the field reader is given the value alone
      // and cannot name it.
      throw engine::EngineError(std::string(key) + ": " + e.what());
    }
  }
}

ShapeKind shapeKindNamed(const Json& j) {
  const auto it = j.find("shape");
  if (it == j.end() || !it->is_string()) engine::throwFieldError(j, "a mesh with a \"shape\" name");
  const std::string name = it->get<std::string>();
  if (name == "box") return ShapeKind::Box;
  if (name == "plane") return ShapeKind::Plane;
  if (name == "cylinder") return ShapeKind::Cylinder;
  if (name == "sphere") return ShapeKind::Sphere;
  if (name == "capsule") return ShapeKind::Capsule;
  if (name == "polygon") return ShapeKind::Polygon;
  throw engine::EngineError("unknown shape \"" + name + "\" (box, plane, cylinder, sphere, capsule or polygon)");
}

MeshShape readShape(const Json& j) {
  MeshShape shape;
  shape.kind = shapeKindNamed(j);
  if (shape.kind == ShapeKind::Plane) {
    // A plane's size has two numbers, x and z, while the shape stores three: [4, 3] becomes (4, 0,
    // 3).
    engine::Vec2 size{1, 1};
    readIf(j, "size", size);
    shape.size = {size.x, 0, size.y};
  } else {
    readIf(j, "size", shape.size);
  }
  // These are read whatever the kind, so a box may carry a radius; validation then looks at the
  // fields its kind needs.
  readIf(j, "radius", shape.radius);
  readIf(j, "height", shape.height);
  readIf(j, "segments", shape.segments);
  readIf(j, "points", shape.points);
  shape.validate();
  return shape;
}

}  // namespace

MeshShape meshShapeFromJson(const Json& j) {
  onlyKeys(j, "a mesh shape", {"shape", "size", "radius", "height", "segments", "points"});
  return readShape(j);
}

MeshDescription meshFromJson(const Json& j, const std::filesystem::path& baseDir) {
  if (!j.is_object()) engine::throwFieldError(j, "a mesh");
  // Without "parts" the object is itself a shape and may hold shape keys alone: a position or
  // material there is refused, and belongs in a part.
  if (!j.contains("parts")) return MeshDescription::single(meshShapeFromJson(j));
  onlyKeys(j, "a group of meshes", {"parts"});
  const Json& parts = j["parts"];
  if (!parts.is_array() || parts.empty()) engine::throwFieldError(parts, "a list of mesh parts");
  MeshDescription mesh;
  for (const Json& p : parts) {
    // The part's own keys are checked here against the longer list, so the shape is read with
    // readShape, which does no key check; meshShapeFromJson would refuse "position".
    onlyKeys(p, "a mesh part",
             {"shape", "size", "radius", "height", "segments", "points", "position", "rotation", "scale", "material"});
    // A part that gives no transform keeps its scale of 1 on each axis, so it appears at its own
    // size.
    MeshPart part{readShape(p), {}, {}, {1, 1, 1}, {}};
    readIf(p, "position", part.position);
    readIf(p, "rotation", part.rotation);
    readIf(p, "scale", part.scale);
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
      // With a base directory "rooms", "wood.png" becomes "rooms/wood.png". The file is not opened
      // here, so a missing one does not fail at this point.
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
      // Both bounds are allowed, and the check comes before any pixels are made from the size.
      if (p.size < 8 || p.size > 4096) engine::throwFieldError(t, "a procedural texture of 8 to 4096 pixels");
      m.texture = std::move(p);
    } else if (!t.is_null()) {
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
  // Written as a negated test so that NaN fails too, as NaN > 0 is false. The centre cx, cy is not
  // restricted.
  if (!(k.fx > 0 && k.fy > 0 && k.width > 0 && k.height > 0)) {
    engine::throwFieldError(j, "intrinsics with positive fx, fy, width and height");
  }
  return k;
}

}  // namespace render
