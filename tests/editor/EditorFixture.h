#pragma once
// The editor scene in the simulated room of the placement tests: the floor is swept until a plane
// is found, then blocks are chosen in the palette and put down by touches through the AR camera.
#include <string>

#include "editor/EditorLevelSave.h"
#include "editor/EditorPlacing.h"
#include "editor/EditorUI.h"
#include "editor/MAOP_Editor.h"
#include "placement/RoomGameFixture.h"
#include "platform/render/Camera.h"

namespace wreckroom::testing {

// A zombie as the export recognises one: a Target on the root. Added to the game's templates,
// since the shipped palette has none of its own yet.
inline constexpr const char* kTestZombie = R"({
  "name": "TestZombie",
  "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [6, 18, 6], "center": [0, 9, 0]},
    {"type": "Target", "interactionType": "Destroy", "score": 100}
  ]
})";

class EditorInRoom : public RoomGame {
 protected:
  EditorInRoom() {
    rt.sceneData().addTemplate("TestZombie", engine::SceneData::parse(kTestZombie, "TestZombie"));
    rt.loadScene("LevelEditor");
    step();
    step();
  }

  MAOP_Editor& areaPlacer() { return on<MAOP_Editor>("AR Session Origin"); }
  EditorPlacing& placing() { return on<EditorPlacing>("Placing"); }
  EditorUI& palette() { return on<EditorUI>("EditorCanvas"); }
  EditorLevelSave& levelSave() { return on<EditorLevelSave>("LevelSave"); }
  engine::SceneObject& blocks() { return named("Blocks"); }

  // Sweeps the floor until a plane is detected, then looks at the middle of the room.
  void findPlane() {
    startFloorSweep();
    auto& planes = on<ar::ArPlaneManager>("AR Session Origin");
    for (float t = 0; t < 3.0f && planes.trackables().empty(); t += kFrame) step();
    ASSERT_FALSE(planes.trackables().empty()) << "no plane found in the sweep";
    lookAt({0, 0, 0.2f});
    step();
  }
  void placeArea() {
    findPlane();
    pressAt(centre());
    release();
  }

  engine::Vec2 centre() const { return {540, 1170}; }
  engine::Vec2 screenPointOf(engine::Vec3 world) {
    const engine::Vec3 p = render::Camera::main(rt)->worldToScreenPoint(world);
    return {p.x, p.y};
  }
  void pressAt(engine::Vec2 at) {
    rt.input().pressPointer(at);
    step();
  }
  void release() {
    rt.input().releasePointer();
    step();
  }
  // A touch of the building surface where the world point `p` is seen.
  void touch(engine::Vec3 p) {
    pressAt(screenPointOf(p));
    release();
  }
  // The palette's button for a block, then a touch where it is to stand.
  engine::SceneObject& put(const std::string& button, engine::Vec3 at) {
    tap(button);
    touch(at);
    return placing().placedObject.get();
  }
};

}  // namespace wreckroom::testing
