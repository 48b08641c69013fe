#pragma once
// The game's reading and writing of files, behind an interface so that a test can put a failing
// disk in place of the real one. Paths are full paths or relative to the working folder; nothing
// here builds a path. This unit stands alone (no other engine code), so the save-file format
// library can use it without the engine.
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine {

// A file operation that failed. what() says what was being done, with which file, and the
// system's reason ("cannot create the folder '/home/p/.local/share/wreckroom': Permission denied").
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& what, std::error_code code);
  // Builds the message from an action and a path: "<action> '<path>': <reason>".
  FileError(std::string_view action, const std::filesystem::path& path, std::error_code code);
  std::error_code code() const { return m_code; }

 private:
  std::error_code m_code;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when a regular file (or a link to one) is at `path`; never throws.
  virtual bool isFile(const std::filesystem::path& path) = 0;

  // The whole content of the regular file at `path`. Throws FileError when it cannot be opened or
  // read, when it is a folder, pipe or device (never waited on), and when it is longer than
  // `maxBytes` (code std::errc::file_too_large), which is checked before and while reading.
  virtual std::string readFile(const std::filesystem::path& path, std::size_t maxBytes) = 0;

  // Creates or replaces the file at `path` with `bytes`, atomically: a new file beside it is
  // written, flushed to disk and renamed over the old one, then the folder is flushed. A failure
  // (FileError) leaves the old file as it was and removes the new one; a crash part-way leaves
  // the old file as it was and may leave the new one beside it, named `path` + ".XXXXXX". The
  // folder must exist. The file is readable and writable by its owner only.
  virtual void replaceFile(const std::filesystem::path& path, std::string_view bytes) = 0;

  // Replaces `to` with a copy of the regular file `from`, atomically as replaceFile does.
  virtual void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // Creates the folder and any missing folders above it; nothing happens when it exists.
  // Throws FileError naming the folder when it cannot be created.
  virtual void createFolders(const std::filesystem::path& folder) = 0;

  // Removes the file at `path`; nothing happens when there is none. Throws FileError naming the
  // file when it cannot be removed (a folder is never removed).
  virtual void removeFile(const std::filesystem::path& path) = 0;

  // The names of the regular files in `folder`, sorted; none when the folder does not exist.
  // Throws FileError naming the folder when it cannot be read.
  virtual std::vector<std::string> fileNames(const std::filesystem::path& folder) = 0;
};

// The machine's own disk, through the system's file calls.
class DiskFileSystem : public FileSystem {
 public:
  bool isFile(const std::filesystem::path& path) override;
  std::string readFile(const std::filesystem::path& path, std::size_t maxBytes) override;
  void replaceFile(const std::filesystem::path& path, std::string_view bytes) override;
  void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void createFolders(const std::filesystem::path& folder) override;
  void removeFile(const std::filesystem::path& path) override;
  std::vector<std::string> fileNames(const std::filesystem::path& folder) override;
};

// The one real disk, used wherever no other file system is given.
FileSystem& diskFileSystem();

}  // namespace engine
