/*
 * Turns a room's JSON into a checked RoomDescription, or throws RoomError saying what is wrong. A
 * room name becomes a path in roomFile; loadRoom reads a path into JSON and hands it to parseRoom,
 * which can also be called directly. parseRoom wraps each JSON object in a Fields reader that
 * refuses unknown keys, checks types and ranges, and takes defaults for absent optional fields,
 * mostly from the description structs. Rules that span several fields, such as a table's legs
 * fitting its size, are checked after the single fields are read.
 */
#include "platform/sim/RoomDescription.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>

namespace sim {

namespace {

using nlohmann::json;

// Reads one JSON object, naming the field in every error ("room 'x': furniture[2].size: ...").
class Fields {
 public:
  // Unknown keys are refused at once, so a misspelt optional field is reported instead of silently
  // leaving its default in place. A new field must therefore be added to the caller's `allowed`
  // list as well as read.
  Fields(const json& data, std::string path, const std::string& source,
         std::initializer_list<const char*> allowed)
      : m_data(data), m_path(std::move(path)), m_source(source) {
    if (!data.is_object()) fail(m_path, "expected an object");
    const std::set<std::string> known(allowed.begin(), allowed.end());
    for (const auto& [key, value] : data.items())
      if (!known.count(key)) fail(at(key), "unknown field");
  }

  // A key whose value is null counts as present, so it fails the type checks rather than taking
  // the fallback.
  bool has(const char* key) const { return m_data.contains(key); }
  std::string at(const char* key) const { return at(std::string(key)); }
  // The root object has an empty path, so its fields read "floor" and not ".floor"; nested ones
  // read "floor.size".
  std::string at(const std::string& key) const { return m_path.empty() ? key : m_path + "." + key; }
  // Call it only after has(): on an absent key json::at throws the library's own exception, not a
  // RoomError.
  const json& raw(const char* key) const { return m_data.at(key); }

  float number(const char* key, float fallback) const {
    if (!has(key)) return fallback;
    const json& v = m_data.at(key);
    if (!v.is_number()) fail(at(key), "expected a number");
    return v.get<float>();
  }
  float positive(const char* key, float fallback) const {
    const float v = number(key, fallback);
    // Written as a negated comparison so that NaN fails too. The fallback passes through the same
    // test as a value from the file.
    if (!(v > 0)) fail(at(key), "must be greater than 0");
    return v;
  }
  float nonNegative(const char* key, float fallback) const {
    const float v = number(key, fallback);
    if (!(v >= 0)) fail(at(key), "must not be negative");
    return v;
  }
  std::string text(const char* key, std::string fallback) const {
    if (!has(key)) return fallback;
    const json& v = m_data.at(key);
    if (!v.is_string()) fail(at(key), "expected a text");
    return v.get<std::string>();
  }
  // The key must be present, as the callers make sure. The length must match exactly: [1, 2, 3] is
  // refused where two numbers are wanted.
  std::vector<float> numbers(const char* key, std::size_t count) const {
    const json& v = m_data.at(key);
    if (!v.is_array() || v.size() != count || !std::all_of(v.begin(), v.end(), [](const json& e) {
          return e.is_number();
        }))
      fail(at(key), "expected " + std::to_string(count) + " numbers");
    return v.get<std::vector<float>>();
  }
  engine::Vec2 vec2(const char* key, engine::Vec2 fallback) const {
    if (!has(key)) return fallback;
    const auto n = numbers(key, 2);
    return {n[0], n[1]};
  }
  Vec3 vec3(const char* key, Vec3 fallback) const {
    if (!has(key)) return fallback;
    const auto n = numbers(key, 3);
    return {n[0], n[1], n[2]};
  }
  Vec3 size(const char* key, Vec3 fallback) const {
    const Vec3 s = vec3(key, fallback);
    if (!(s.x > 0 && s.y > 0 && s.z > 0)) fail(at(key), "every extent must be greater than 0");
    return s;
  }
  engine::Color color(const char* key, engine::Color fallback) const {
    if (!has(key)) return fallback;
    const auto n = numbers(key, 3);
    if (!std::all_of(n.begin(), n.end(), [](float c) { return c >= 0 && c <= 1; }))
      fail(at(key), "colour components run from 0 to 1");
    // Alpha is fixed at 1; a fourth component in the file is already refused by the count of 3.
    return {n[0], n[1], n[2], 1};
  }
  // Maps a word in the file to an enum value. An unknown word fails with the list of accepted
  // ones, in alphabetical order because std::map keeps its keys sorted.
  template <class E>
  E choice(const char* key, E fallback, const std::map<std::string, E>& names) const {
    if (!has(key)) return fallback;
    const std::string name = text(key, "");
    auto it = names.find(name);
    if (it == names.end()) {
      std::string list;
      for (const auto& [n, e] : names) list += (list.empty() ? "" : ", ") + n;
      fail(at(key), "'" + name + "' is none of " + list);
    }
    return it->second;
  }
  // Each element of the list under `key` (none when absent).
  void forEach(const char* key, const std::function<void(const json&, const std::string& path)>& fn) const {
    if (!has(key)) return;
    const json& list = m_data.at(key);
    if (!list.is_array()) fail(at(key), "expected a list");
    // The element's path carries its index, as in "furniture[2]", so errors inside the element
    // point at the right entry.
    for (std::size_t i = 0; i < list.size(); ++i) fn(list[i], at(key) + "[" + std::to_string(i) + "]");
  }

  // Every check in this class ends here, and [[noreturn]] lets the readers go on after a failed
  // check without returning a dummy value.
  [[noreturn]] void fail(const std::string& path, const std::string& what) const {
    throw RoomError("room '" + m_source + "': " + (path.empty() ? "" : path + ": ") + what);
  }

  const std::string& source() const { return m_source; }

 private:
  // The JSON and the source name are held by reference, so both must outlive the reader; only the
  // path is its own copy.
  const json& m_data;
  std::string m_path;
  const std::string& m_source;
};

const std::map<std::string, Pattern> kPatterns{{"plain", Pattern::Plain},   {"wood", Pattern::Wood},
                                               {"tiles", Pattern::Tiles},   {"carpet", Pattern::Carpet},
                                               {"concrete", Pattern::Concrete}, {"fabric", Pattern::Fabric}};

// Falls back field by field: a material that gives only "color" keeps the fallback's pattern,
// accent, pattern size and seed.
Material readMaterial(const Fields& owner, const char* key, Material fallback) {
  if (!owner.has(key)) return fallback;
  const Fields f(owner.raw(key), owner.at(key), owner.source(), {"pattern", "color", "accent", "patternSize", "seed"});
  Material m;
  m.pattern = f.choice("pattern", fallback.pattern, kPatterns);
  m.color = f.color("color", fallback.color);
  m.accent = f.color("accent", fallback.accent);
  m.patternSize = f.positive("patternSize", fallback.patternSize);
  const float seed = f.nonNegative("seed", static_cast<float>(fallback.seed));
  // The cast drops a fraction, so 3.7 becomes seed 3.
  m.seed = static_cast<std::uint32_t>(seed);
  return m;
}

// The fields every placed object has.
void readPlacement(const Fields& f, const std::string& path, PlacedObject& d) {
  // An unnamed object is called by its place in the file, for example "distractors[0]".
  d.name = f.text("name", path);
  d.position = f.vec2("position", {});
  d.elevation = f.nonNegative("elevation", 0);
  d.yaw = f.number("yaw", 0);
  // Size and material fall back to what `d` already holds, so a caller with defaults of its own
  // must set them before this call.
  d.size = f.size("size", d.size);
  d.material = readMaterial(f, "material", d.material);
}

FurnitureDescription readFurniture(const json& data, const std::string& path, const std::string& source) {
  const Fields f(data, path, source,
                 {"kind", "name", "position", "elevation", "yaw", "size", "material", "legThickness", "topThickness",
                  "seatHeight"});
  FurnitureDescription d;
  // The kind does not restrict the keys: a box may carry "legThickness", which must still be
  // positive but is not tested against the box's size.
  d.kind = f.choice<FurnitureKind>("kind", FurnitureKind::Box,
                                   {{"box", FurnitureKind::Box}, {"table", FurnitureKind::Table}, {"sofa", FurnitureKind::Sofa}});
  readPlacement(f, path, d);
  d.legThickness = f.positive("legThickness", d.legThickness);
  d.topThickness = f.positive("topThickness", d.topThickness);
  d.seatHeight = f.positive("seatHeight", d.seatHeight);
  // Two legs stand side by side along each horizontal axis, hence twice the thickness against the
  // shorter side. With 0.05 legs a table 0.08 deep fails, since 0.1 >= 0.08; legs that would just
  // touch fail as well.
  if (d.kind == FurnitureKind::Table &&
      (d.topThickness >= d.size.y || 2 * d.legThickness >= std::min(d.size.x, d.size.z)))
    f.fail(path, "a table's top and legs must fit inside its size");
  // The default seat height counts too: a sofa 0.4 high without "seatHeight" is refused because
  // 0.42 >= 0.4.
  if (d.kind == FurnitureKind::Sofa && d.seatHeight >= d.size.y) f.fail(path, "a sofa's seat must be lower than its back");
  return d;
}

DistractorDescription readDistractor(const json& data, const std::string& path, const std::string& source) {
  const Fields f(data, path, source, {"kind", "name", "position", "elevation", "yaw", "size", "material"});
  DistractorDescription d;
  // Replaces the 1 m cube that PlacedObject starts with, and must come before readPlacement, which
  // uses it as the fallback.
  d.size = {0.1f, 0.1f, 0.1f};
  d.kind = f.choice<ShapeKind>("kind", ShapeKind::Box,
                               {{"box", ShapeKind::Box}, {"cylinder", ShapeKind::Cylinder}, {"sphere", ShapeKind::Sphere}});
  readPlacement(f, path, d);
  return d;
}

}  // namespace

// The floor is read before the car because the car's start is checked against the floor's size.
RoomDescription parseRoom(const nlohmann::json& data, const std::string& source) {
  const Fields room(data, "", source, {"name", "floor", "walls", "light", "furniture", "distractors", "car", "phone"});
  RoomDescription r;
  r.name = room.text("name", source);
  // Checked up front because raw() below needs these keys to exist. Walls, phone and both object
  // lists may be left out.
  for (const char* required : {"floor", "light", "car"})
    if (!room.has(required)) room.fail(required, "missing");

  const Fields floor(room.raw("floor"), "floor", source, {"size", "material", "rollingResistance", "sidewaysFriction"});
  // The struct's 4 by 4 default is not used here: a room file has to state its floor size.
  if (!floor.has("size")) floor.fail("floor.size", "missing");
  const auto floorSize = floor.numbers("size", 2);
  if (!(floorSize[0] > 0 && floorSize[1] > 0)) floor.fail("floor.size", "every extent must be greater than 0");
  r.floor.width = floorSize[0];
  r.floor.depth = floorSize[1];
  r.floor.material = readMaterial(floor, "material", r.floor.material);
  r.floor.rollingResistance = floor.positive("rollingResistance", r.floor.rollingResistance);
  r.floor.sidewaysFriction = floor.positive("sidewaysFriction", r.floor.sidewaysFriction);

  // Leaving out "walls" does not remove them from the description; they keep the struct's default
  // height of 2.5 and thickness of 0.1.
  if (room.has("walls")) {
    const Fields walls(room.raw("walls"), "walls", source, {"height", "thickness", "material"});
    r.walls.height = walls.positive("height", r.walls.height);
    r.walls.thickness = walls.positive("thickness", r.walls.thickness);
    r.walls.material = readMaterial(walls, "material", r.walls.material);
  }

  const Fields light(room.raw("light"), "light", source, {"direction", "color", "intensity", "ambient"});
  // Only the direction counts, not its length: [0, -2, 0] is stored as (0, -1, 0), and brightness
  // comes from "intensity". The zero test below looks at the normalized vector.
  r.light.direction = light.vec3("direction", r.light.direction).normalized();
  if (r.light.direction == Vec3{}) light.fail("light.direction", "must not be zero");
  r.light.color = light.color("color", r.light.color);
  r.light.intensity = light.nonNegative("intensity", r.light.intensity);
  r.light.ambient = light.nonNegative("ambient", r.light.ambient);

  room.forEach("furniture", [&](const json& e, const std::string& path) {
    r.furniture.push_back(readFurniture(e, path, source));
  });
  room.forEach("distractors", [&](const json& e, const std::string& path) {
    r.distractors.push_back(readDistractor(e, path, source));
  });

  // The "car" object must be there, but both of its fields are optional.
  const Fields car(room.raw("car"), "car", source, {"position", "heading"});
  r.car.position = car.vec2("position", {});
  r.car.heading = car.number("heading", 0);
  // The origin is the floor's centre, so the walls are half the floor's size away: on a floor 4
  // wide, x may run from -1.95 to 1.95. The position's y component is the room's Z, hence the
  // comparison with the depth. The margin is measured from the car's position, not its outline.
  if (std::fabs(r.car.position.x) > r.floor.width / 2 - 0.05f || std::fabs(r.car.position.y) > r.floor.depth / 2 - 0.05f)
    car.fail("car.position", "the car must start on the floor, at least 5 cm from the walls");

  if (room.has("phone")) {
    const Fields phone(room.raw("phone"), "phone", source, {"position", "target"});
    r.phone.position = phone.vec3("position", r.phone.position);
    r.phone.target = phone.vec3("target", r.phone.target);
    // The squared distance is compared, so the two points must be at least about 1 mm apart.
    // Giving only one of them can fail as well: a position of [0, 0, 0] meets the default target.
    if ((r.phone.target - r.phone.position).sqrLength() < 1e-6f) phone.fail("phone", "the phone must look somewhere");
  }
  return r;
}

RoomDescription loadRoom(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw RoomError("room file '" + file.string() + "' cannot be opened");
  nlohmann::json data;
  try {
    in >> data;
  } catch (const nlohmann::json::exception& e) {
    // Syntax errors are turned into RoomError, so a caller handles an unreadable file and a
    // malformed one alike. parseRoom runs outside the try, and its errors already name the room.
    throw RoomError("room file '" + file.string() + "' is not valid JSON: " + e.what());
  }
  // The file name without its extension becomes the source in error messages, and the room's name
  // if the file gives none.
  return parseRoom(data, file.stem().string());
}

std::filesystem::path roomFile(const std::filesystem::path& assetsDir, std::string_view name) {
  // The name is tested before it becomes part of a path. With '.', '/' and '\' excluded it can
  // only be a single file name, and the explicit ranges do not depend on the locale.
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  if (!plain) throw RoomError("'" + std::string(name) + "' is not a room name (letters, digits, '_' and '-' only)");
  const auto file = assetsDir / "rooms" / (std::string(name) + ".json");
  if (!std::filesystem::exists(file)) {
    std::string known;
    // The existing rooms are listed to help with a mistyped name; with none found, that part of
    // the message is left out.
    for (const auto& n : roomNames(assetsDir)) known += (known.empty() ? "" : ", ") + n;
    throw RoomError("there is no room '" + std::string(name) + "'" + (known.empty() ? "" : "; rooms: " + known));
  }
  return file;
}

std::vector<std::string> roomNames(const std::filesystem::path& assetsDir) {
  std::vector<std::string> names;
  // With an error code, a folder that is missing or cannot be opened gives an empty list instead
  // of an exception, which lets roomFile still report the unknown room.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(assetsDir / "rooms", ec))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  // Directory iteration has no specified order, so sorting keeps lists and messages the same from
  // run to run.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sim
