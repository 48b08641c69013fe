/*
 * Builds a level in the editor scene by acting as a user: it moves a simulated phone, waits for a
 * floor plane, touches the screen to place the building area and each block, then writes the area
 * out as a level file. The steps depend on each other in that order, since each looks for objects
 * or state the earlier ones produced. Every stage that fails throws, and the export turns the
 * exception into a failure text in its result.
 */
#include "app/EditorBuild.h"

#include <charconv>
#include <memory>
#include <stdexcept>

#include "app/AllComponents.h"
#include "app/FloorSweep.h"
#include "editor/EditorPlacing.h"
#include "editor/LevelExport.h"
#include "editor/MAOP_Editor.h"
#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/sim/Room.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

// Positions are in the building area's local space, because put() sends them through the area's
// transform. Blocks are placed in list order.
std::vector<EditorBlock> defaultDiorama() {
  return {
      {"EditorPlayField", {0, 0, 0}}, {"StartZone", {-34, 0, 0}},      {"ZombieWalker", {28, 0, -14}},
      {"ZombieWalker", {30, 0, 14}},  {"ZombieWalker", {14, 0, 0}},    {"Wall", {0, 0, -20}, 90},
      {"Wall", {0, 0, 20}, 90},       {"WallCorner", {34, 0, 0}, 180},
  };
}

namespace {

class Builder {
 public:
  Builder(engine::Runtime& rt, float frameTime) : m_rt(rt), m_dt(frameTime) {}

  void step() { stepScripted(m_rt, m_dt); }

  void sweepUntilPlane(sim::Room& room, float timeout) {
    room.phone().followPath(floorSweep(room));
    auto* planes = m_rt.findObjectOfType<ar::ArPlaneManager>();
    if (!planes) throw std::runtime_error("the editor scene has no plane manager");
    // The timeout counts simulated time, not real time: with a frame time of 0.02 and a timeout of
    // 10, it gives up after about 500 steps.
    for (float t = 0; t < timeout && planes->trackables().empty(); t += m_dt) step();
    if (planes->trackables().empty()) throw std::runtime_error("no plane was found in the sweep of the floor");
    // The hand holds still at the room's default view.
    room.phone().setPose(room.defaultPhonePose());
    // Lets the scene run once with the new pose before placeArea() touches the screen.
    step();
  }

  void placeArea() {
    const engine::Screen& screen = m_rt.screen();
    touch({static_cast<float>(screen.width) * 0.5f, static_cast<float>(screen.height) * 0.5f});
    auto* placer = m_rt.findObjectOfType<MAOP_Editor>();
    if (!placer || !placer->isAlreadyPlaced) throw std::runtime_error("the building area could not be put down");
  }

  // BuildObject comes first, so that the touch has a block to put down; placingNew still being set
  // afterwards means the touch did not place it.
  void put(const EditorBlock& b, EditorPlacing& placing, engine::SceneObject& area) {
    placing.BuildObject(m_rt.templateNamed(b.block));
    const engine::Vec3 p = render::Camera::main(m_rt)->worldToScreenPoint(area.transform().transformPoint(b.at));
    const engine::Vec2 at{p.x, p.y};
    const engine::Screen& screen = m_rt.screen();
    // A depth of zero or less is not in front of the camera, and a UI element at the point could
    // take the touch instead of the floor.
    if (p.z <= 0 || at.x < 0 || at.y < 0 || at.x >= static_cast<float>(screen.width) ||
        at.y >= static_cast<float>(screen.height) || m_rt.system<ui::EventSystem>().elementAt(at))
      throw std::runtime_error("the point of '" + b.block + "' is not on the free part of the screen");
    touch(at);
    if (placing.placingNew) throw std::runtime_error("'" + b.block + "' was not put down: the touch missed the area");
    if (b.turn != 0) placing.RotatePlaced(b.turn);
  }

 private:
  // Press and release each get their own step, so the game sees the pointer down in one frame and
  // up in a later one.
  void touch(engine::Vec2 at) {
    m_rt.input().pressPointer(at);
    step();
    m_rt.input().releasePointer();
    step();
  }

  engine::Runtime& m_rt;
  float m_dt;
};

}  // namespace

EditorBuildResult buildAndExportLevel(const EditorBuildOptions& options) {
  registerAllComponents();
  // Lives outside the try, so a failure at the third block still reports two placed and written
  // unset.
  EditorBuildResult result;
  std::unique_ptr<sim::Room> room;  // outlives the runtime, whose AR update reads it
  engine::Runtime rt(
      engine::RuntimeOptions{.assetsDir = options.assetsDir, .persistentDataDir = options.persistentDataDir});
  installSystems(rt, {});
  Builder builder(rt, options.frameTime);
  try {
    room = sim::Room::load(options.assetsDir, options.room, 1);
    ar::attachRoom(rt, *room);
    rt.loadScene("LevelEditor");
    builder.step();
    builder.step();
    builder.sweepUntilPlane(*room, options.planeTimeout);
    builder.placeArea();
    auto* placing = rt.findObjectOfType<EditorPlacing>();
    if (!placing || !placing->placedParent) throw std::runtime_error("the editor scene has no block container");
    engine::SceneObject& area = placing->placedParent.get();
    for (const EditorBlock& b : options.blocks) {
      builder.put(b, *placing, area);
      ++result.blocksPlaced;
    }
    // The last block's turn is applied after its touch has been stepped, so this step runs the
    // scene once more before the export.
    builder.step();
    writeLevelFile(rt, levelTemplateFrom(rt, area, options.levelName), options.file);
    result.written = true;
  } catch (const std::exception& e) {
    result.failure = e.what();
  }
  return result;
}

// "Wall@0,-20@90" gives block Wall at x 0, z -20 with turn 90; without the second @ the turn keeps
// its default.
EditorBlock parseEditorBlock(const std::string& text) {
  const auto bad = [&text] { return std::invalid_argument("'" + text + "' is not a block NAME@X,Z or NAME@X,Z@TURN"); };
  const std::size_t at = text.find('@');
  if (at == 0 || at == std::string::npos) throw bad();
  EditorBlock b;
  b.block = text.substr(0, at);
  const char* p = text.data() + at + 1;
  const char* end = text.data() + text.size();
  const auto number = [&](float& out) {
    auto [next, ec] = std::from_chars(p, end, out);
    if (ec != std::errc()) throw bad();
    p = next;
  };
  number(b.at.x);
  if (p == end || *p++ != ',') throw bad();
  number(b.at.z);
  if (p != end) {
    if (*p++ != '@') throw bad();
    auto [next, ec] = std::from_chars(p, end, b.turn);
    // Text left after the turn, as in "90x", is rejected too.
    if (ec != std::errc() || next != end) throw bad();
  }
  return b;
}

}  // namespace wreckroom
