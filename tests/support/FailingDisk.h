#pragma once
// A disk for tests of failing writes and reads.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/engine/FileSystem.h"

// The real disk, except that each operation given an error fails with it, as the system would
// report it, before touching anything.
class FailingDisk : public engine::DiskFileSystem {
 public:
  std::optional<std::errc> readError, replaceError, copyError, createFoldersError;

  std::string readFile(const std::filesystem::path& path, std::size_t maxBytes) override {
    failIf(readError, "cannot read", path);
    return DiskFileSystem::readFile(path, maxBytes);
  }
  void replaceFile(const std::filesystem::path& path, std::string_view bytes) override {
    failIf(replaceError, "cannot write", path);
    DiskFileSystem::replaceFile(path, bytes);
  }
  void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) override {
    failIf(copyError, "cannot write", to);
    DiskFileSystem::copyFile(from, to);
  }
  void createFolders(const std::filesystem::path& folder) override {
    failIf(createFoldersError, "cannot create the folder", folder);
    DiskFileSystem::createFolders(folder);
  }

 private:
  static void failIf(const std::optional<std::errc>& error, std::string_view action,
                     const std::filesystem::path& path) {
    if (error) throw engine::FileError(action, path, std::make_error_code(*error));
  }
};
