/*
 * Builds a request address from a path, root first and scheme second, then fetches the bytes in
 * one request.
 */
#include "tracking/FileUtil.h"

#include <filesystem>

namespace wreckroom {

std::vector<std::uint8_t> FileUtil::LoadFile(const engine::Files& files, engine::Log& log, const std::string& path) {
  std::string address = path;
  if (!IsPathRooted(address)) address = (std::filesystem::path(files.streamingAssetsPath()) / address).string();
  if (files.platform() != engine::PlatformKind::Android) address = "file://" + address;
  engine::WholeFileResult result = files.requestWholeFile(address);
  if (!result.ok) log.write("Cannot load " + address + ": " + result.error);
  return std::move(result.bytes);
}

bool FileUtil::IsPathRooted(const std::string& path) {
  return path.starts_with("jar:file:") || std::filesystem::path(path).has_root_directory();
}

}  // namespace wreckroom
