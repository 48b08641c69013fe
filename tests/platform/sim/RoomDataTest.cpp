// Rooms as data: the shipped rooms, and the errors a broken room file gets.
#include <gtest/gtest.h>

#include <set>

#include "SimTestSupport.h"
#include "platform/sim/RoomDescription.h"
#include "platform/sim/ToyCar.h"

namespace {

// Loads the shipped rooms from the assets folder and checks what each must offer, then breaks a
// small valid room one field at a time to see the error it gets. The shipped rooms are found by
// listing the folder, so a newly added room is tested without a change here. Names turn into paths
// through roomFile, which refuses those that are not plain room names.
const std::filesystem::path kAssets = WRECKROOM_ASSETS_DIR;

TEST(ShippedRooms, AtLeastThreeThatDifferInFloorLightAndClutter) {
  const auto names = sim::roomNames(kAssets);
  ASSERT_GE(names.size(), 3u);
  std::set<sim::Pattern> floors;
  std::set<float> lights;
  std::set<std::size_t> clutter;
  for (const auto& name : names) {
    const auto room = sim::loadRoom(sim::roomFile(kAssets, name));
    // The name inside the file has to match the name it is found by.
    EXPECT_EQ(room.name, name);
    floors.insert(room.floor.material.pattern);
    lights.insert(room.light.intensity);
    clutter.insert(room.distractors.size());
    // Blue has to be strong in itself and well ahead of red, so that a light grey or white object
    // does not count.
    const bool bluish = std::any_of(room.distractors.begin(), room.distractors.end(), [](const auto& d) {
      return d.material.color.b > 0.6f && d.material.color.b > 1.5f * d.material.color.r;
    });
    EXPECT_TRUE(bluish) << name << " has a bluish distractor";
  }
  // Sets drop duplicates, so equal sizes mean that no two rooms share a floor pattern or a light
  // intensity. A new room has to bring its own of both, while clutter needs only three different
  // counts overall.
  EXPECT_EQ(floors.size(), names.size());
  EXPECT_EQ(lights.size(), names.size());
  EXPECT_GE(clutter.size(), 3u);
}

// Every shipped room must be playable: the car stands free on the floor, and the default phone
// view shows it whole.
TEST(ShippedRooms, TheCarStartsFreeOnTheFloorInTheDefaultView) {
  for (const auto& name : sim::roomNames(kAssets)) {
    SCOPED_TRACE(name);
    auto room = sim::Room::load(kAssets, name, 1);
    const sim::Pose start = room->carStartPose();
    const auto& shapes = room->scene().shapes();
    // Nine rays cover the car's footprint, 3 cm to each side across and 5 cm along, in the car's
    // own frame, so they turn with the start pose.
    for (float dx : {-0.03f, 0.0f, 0.03f})
      for (float dz : {-0.05f, 0.0f, 0.05f}) {
        // Straight down from 1 cm above the car's roof, missing the car itself.
        const sim::Ray down{start.apply({dx, sim::ToyCarGeometry::kHeight + 0.01f, dz}), {0, -1, 0}};
        const auto hit = room->scene().raycast(down, 5);
        ASSERT_TRUE(hit);
        // The first thing below must be the floor: a piece of furniture or a distractor under any
        // of the nine points is hit earlier and named in the failure.
        EXPECT_EQ(shapes[hit->shape].role, sim::ShapeRole::Floor) << "over " << shapes[hit->shape].name;
      }
    const auto view = room->carView(room->defaultPhonePose(), room->cameraIntrinsics());
    EXPECT_TRUE(view.box);
    // The box alone could belong to a car partly hidden by furniture, so more than nine tenths of
    // it must be visible.
    EXPECT_GT(view.visibleShare, 0.9f);
  }
}

TEST(RoomFiles, BrokenDataIsReportedWithTheField) {
  const nlohmann::json good = nlohmann::json::parse(R"({
    "floor": {"size": [3, 3]}, "light": {"direction": [0, -1, 0]}, "car": {"position": [0, 0]}
  })");
  // Shows that the base is accepted as it stands, so that each error below comes from the one
  // field changed. Furniture, materials and colours may be left out.
  EXPECT_NO_THROW(sim::parseRoom(good, "good"));
  struct Case {
    const char* what;
    const char* pointer;
    nlohmann::json value;
    const char* message;
  } cases[] = {
      {"unknown field", "/floor/colour", 1, "room 'r': floor.colour: unknown field"},
      {"unknown pattern", "/floor/material", {{"pattern", "marble"}}, "floor.material.pattern: 'marble' is none of"},
      {"flat furniture", "/furniture", nlohmann::json::parse(R"([{"size": [1, 0, 1]}])"),
       "furniture[0].size: every extent must be greater than 0"},
      {"unknown furniture", "/furniture", nlohmann::json::parse(R"([{"kind": "bed"}])"), "furniture[0].kind"},
      {"car off the floor", "/car/position", {1.49, 0}, "car.position: the car must start on the floor"},
      {"colour out of range", "/light/color", {1.5, 1, 1}, "light.color: colour components run from 0 to 1"},
      {"table legs too thick", "/furniture", nlohmann::json::parse(R"([{"kind": "table", "legThickness": 0.6}])"),
       "a table's top and legs must fit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json data = good;
    // Writing through the pointer adds the field or replaces it: /floor/colour is new,
    // /car/position overwrites [0, 0]. The floor is 3 wide and reaches 1.5 from its middle, so a
    // car centred at 1.49 sticks out over the edge.
    data[nlohmann::json::json_pointer(c.pointer)] = c.value;
    try {
      sim::parseRoom(data, "r");
      // Without this line a room that is wrongly accepted would pass the test unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const sim::RoomError& e) {
      // Looks for the text anywhere in the message, so the cases need not repeat the room's name
      // in front of the field.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  nlohmann::json noFloor = good;
  // A whole section that is missing must give the same type of error as a bad value.
  noFloor.erase("floor");
  EXPECT_THROW(sim::parseRoom(noFloor, "r"), sim::RoomError);
}

// Parent folders, absolute paths, subfolders, an empty name and a space are each refused with a
// RoomError.
TEST(RoomFiles, NamesCannotReachOutsideTheRoomsFolder) {
  for (const char* name : {"../scenes/Level_1", "/etc/passwd", "a/b", "", "living room"})
    EXPECT_THROW(sim::roomFile(kAssets, name), sim::RoomError) << name;
  // This name is well formed but has no file, so the message must help by listing the rooms that
  // can be chosen.
  try {
    sim::roomFile(kAssets, "no_such_room");
    ADD_FAILURE();
  } catch (const sim::RoomError& e) {
    EXPECT_NE(std::string(e.what()).find("rooms: "), std::string::npos) << "lists the rooms there are: " << e.what();
  }
}

}  // namespace
