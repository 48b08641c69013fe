#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

namespace wreckroom {

class FileUtil {
 public:
  // Reads a file through the engine's whole-file request; relative paths are taken from the
  // streaming assets folder. A file that cannot be read gives no bytes and a line in `log`.
  static std::vector<std::uint8_t> LoadFile(const engine::Files& files, engine::Log& log, const std::string& path);
  // Archive paths inside an Android package ("jar:file:…") count as rooted.
  static bool IsPathRooted(const std::string& path);
};

}  // namespace wreckroom
