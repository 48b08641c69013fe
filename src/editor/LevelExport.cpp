/*
 * Sorts the direct children of the building area into start zones and other blocks, noting the
 * zombies by name, and builds one JSON template from them that can then be written to disk. In the
 * other direction, addLevelFile reads such a file, registers it as a template and appends its name
 * to the list of added levels.
 */
#include "editor/LevelExport.h"

#include <vector>

#include "gameplay/Target.h"
#include "placement/AddedLevels.h"
#include "platform/engine/SceneData.h"

namespace wreckroom {

namespace {

constexpr const char* kStartZoneTag = "Startposition";

struct SortedBlocks {
  std::vector<engine::SceneObject*> startZones, others;
  std::vector<std::string> zombies;  // their names, which are their ids in the written data
};

SortedBlocks sortBlocks(engine::SceneObject& blocks) {
  SortedBlocks sorted;
  for (engine::SceneObject* block : blocks.children()) {
    if (!block->isAlive()) continue;  // removed in this frame
    if (block->compareTag(kStartZoneTag)) {
      sorted.startZones.push_back(block);
      continue;
    }
    // A zombie goes into both lists: its name for TargetList, and the block itself among the
    // children, where that name is found.
    if (block->getComponent<Target>()) sorted.zombies.push_back(block->name());
    sorted.others.push_back(block);
  }
  return sorted;
}

}  // namespace

engine::Json levelTemplateFrom(engine::Runtime& runtime, engine::SceneObject& blocks, const std::string& levelName) {
  const SortedBlocks sorted = sortBlocks(blocks);
  std::string missing;
  if (sorted.zombies.empty()) missing = "a zombie";
  // Both gaps are gathered before the throw, so the player sees them together: "a zombie and a
  // start zone" when both lack, "a start zone" when only that does.
  if (sorted.startZones.empty()) missing += std::string(missing.empty() ? "" : " and ") + "a start zone";
  if (!missing.empty()) throw LevelIncomplete("The level needs " + missing + " before it can be saved");

  const engine::SceneData& data = runtime.sceneData();
  engine::Json children = data.write(sorted.others);
  children.push_back({{"name", "StartPosition"}, {"children", data.write(sorted.startZones)}});
  return {
      {"name", levelName},
      {"tag", "Level"},
      {"components",
       engine::Json::array({
           {{"type", "GameModeDestroy"}, {"TargetList", sorted.zombies}},
           {{"type", "Level"}, {"maxTrys", kExportedLevelTries}},
           {{"type", "DestructionScore"}, {"startZone", "StartZone"}, {"destructionScore", "DestructionScore"}},
       })},
      {"children", std::move(children)},
  };
}

void writeLevelFile(engine::Runtime& runtime, const engine::Json& level, const std::filesystem::path& file) {
  engine::FileSystem& disk = runtime.files().fileSystem();
  // A bare file name has no parent path, hence no folder to create.
  if (file.has_parent_path()) disk.createFolders(file.parent_path());
  disk.replaceFile(file, level.dump(2) + "\n");
}

const engine::Template& addLevelFile(engine::Runtime& runtime, const std::filesystem::path& file) {
  engine::Json level = engine::SceneData::readFile(file);
  // The type test must come first: it keeps value() from being called on an array or a number,
  // which has no keys.
  if (!level.is_object() || level.value("tag", "") != "Level")
    throw engine::EngineError(file.string() + ": not a level template (a JSON object tagged \"Level\")");
  // Read before the next statement moves the JSON away; a file crate.json without a name entry is
  // added as crate.
  const std::string name = level.value("name", file.stem().string());
  const engine::Template& added = runtime.sceneData().addTemplate(name, std::move(level));
  // Comes after addTemplate, so a name refused there with an exception is never listed.
  runtime.assets().load<AddedLevels>(kAddedLevelsAsset).names.push_back(name);
  return added;
}

}  // namespace wreckroom
