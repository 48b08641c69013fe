#pragma once
// A diorama built headless in the editor scene, as a player builds it: in a simulated room the
// phone sweeps the floor until a plane is found, a touch puts the building area down where the
// screen centre meets the floor, then each block is chosen and put down by a touch where its
// point of the area shows on the screen, and turned. The built blocks are written as a level
// file.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace wreckroom {

struct EditorBlock {
  std::string block;  // template name
  engine::Vec3 at;    // on the building area, in its units (centimetres)
  int turn = 0;       // degrees about up, in steps of the turn button or any other
};

// A start zone, the play field, three zombies, walls and a corner wall: a level that can be won.
std::vector<EditorBlock> defaultDiorama();

struct EditorBuildOptions {
  std::filesystem::path assetsDir;
  std::filesystem::path persistentDataDir;
  std::string room = "living_room";
  std::vector<EditorBlock> blocks = defaultDiorama();
  std::string levelName = "EditorLevel";
  std::filesystem::path file;  // where the level is written
  float frameTime = 1.0f / 30.0f;
  float planeTimeout = 10.0f;
};

struct EditorBuildResult {
  bool written = false;
  std::string failure;  // why not, when not written
  int blocksPlaced = 0;
};

// Registers every component type first. A block that cannot be put down (its template cannot be
// read, its point is not on the screen or is under the palette) ends the build with a failure.
EditorBuildResult buildAndExportLevel(const EditorBuildOptions& options);

// "NAME@X,Z" or "NAME@X,Z@TURN"; throws std::invalid_argument for anything else.
EditorBlock parseEditorBlock(const std::string& text);

}  // namespace wreckroom
