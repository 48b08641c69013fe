#pragma once
// A room as data (assets/rooms/NAME.json): floor, walls, furniture, light, distractor objects,
// the toy car's start and a default phone view. Positions on the floor are [x, z] in metres in
// the room frame, whose origin is the centre of the floor; objects stand on the floor unless
// they give an "elevation" (the height of their underside). Yaw is in degrees about the up axis.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Math.h"
#include "platform/sim/Shape.h"

namespace sim {

// A room file that cannot be read or says something impossible.
class RoomError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FloorDescription {
  float width = 4;  // along X
  float depth = 4;  // along Z
  Material material;
  // How the toy car rolls on it: rolling resistance (deceleration over g while rolling
  // straight) and friction against sliding sideways.
  float rollingResistance = 0.06f;
  float sidewaysFriction = 0.6f;
};

struct WallsDescription {
  float height = 2.5f;
  float thickness = 0.1f;
  Material material;
};

// A directional light plus ambient. `direction` points from the light into the room.
struct LightDescription {
  Vec3 direction{0, -1, 0};
  engine::Color color{1, 1, 1, 1};
  float intensity = 1;
  float ambient = 0.3f;
};

// Something standing in the room: its centre on the floor, the height of its underside, its turn
// about the up axis, its full size along its own axes and its look.
struct PlacedObject {
  std::string name;
  engine::Vec2 position;  // [x, z]
  float elevation = 0;
  float yaw = 0;
  Vec3 size{1, 1, 1};
  Material material;
};

// Box: one block. Table: a top on four legs. Sofa: seat, back and arms as blocks; it faces
// +Z of its own frame.
enum class FurnitureKind { Box, Table, Sofa };

struct FurnitureDescription : PlacedObject {
  FurnitureKind kind = FurnitureKind::Box;
  float legThickness = 0.05f;  // table
  float topThickness = 0.04f;  // table
  float seatHeight = 0.42f;    // sofa
};

// Other toys and clutter: shapes that collide with the car and show up in the camera.
struct DistractorDescription : PlacedObject {
  ShapeKind kind = ShapeKind::Box;
};

struct CarStart {
  engine::Vec2 position;  // [x, z]
  float heading = 0;      // degrees: 0 faces +Z, 90 faces +X
};

// Where a phone held by a player stands by default: the camera's position and what it looks at.
struct PhoneView {
  Vec3 position{0, 1.2f, -1.5f};
  Vec3 target{0, 0, 0};
};

struct RoomDescription {
  std::string name;
  FloorDescription floor;
  WallsDescription walls;
  LightDescription light;
  std::vector<FurnitureDescription> furniture;
  std::vector<DistractorDescription> distractors;
  CarStart car;
  PhoneView phone;
};

// `source` names the data in error messages.
RoomDescription parseRoom(const nlohmann::json& data, const std::string& source);
RoomDescription loadRoom(const std::filesystem::path& file);

// The file of the shipped room NAME under assetsDir/rooms; a name is letters, digits, '_' and
// '-' only, so it can never point outside that folder.
std::filesystem::path roomFile(const std::filesystem::path& assetsDir, std::string_view name);
// Names of the rooms under assetsDir/rooms, sorted.
std::vector<std::string> roomNames(const std::filesystem::path& assetsDir);

}  // namespace sim
