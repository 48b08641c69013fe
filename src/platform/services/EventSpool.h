#pragma once
// The analytics events not yet accepted by a server, kept as JSON lines in numbered files in one
// folder: events-00000001.jsonl, events-00000002.jsonl, ... The newest file takes new lines until
// one more would take it past the size limit; then the next number is started. Lines leave a
// file only once a server accepted them, and a file goes when its last line has. Every write
// replaces a whole file atomically, so a crash never leaves half a line.
//
// Used by one thread only; every call may throw engine::FileError.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/FileSystem.h"

namespace services {

class EventSpool {
 public:
  // A line longer than this is not kept (it would not fit any file).
  static constexpr std::size_t kMaxLineBytes = 16 * 1024;

  EventSpool(engine::FileSystem& fileSystem, std::filesystem::path folder, std::size_t maxFileBytes);

  // Appends whole lines (each without its line break), oldest first. The lines that were kept
  // are taken from the front of `lines`; on a failure (FileError) the rest are left there.
  void append(std::vector<std::string>& lines);

  // The oldest lines, at most `maxLines`, all from one file.
  struct Batch {
    std::string fileName;
    std::vector<std::string> lines;
  };
  std::optional<Batch> oldest(std::size_t maxLines);

  // Takes the batch's lines out of its file (removing the file when none is left).
  void remove(const Batch& batch);

  bool empty() { return fileNames().empty(); }

  // The event files in the folder, oldest first.
  std::vector<std::string> fileNames();
  // The lines of one of them.
  std::vector<std::string> linesOf(const std::string& fileName);

 private:
  void write(unsigned long long number, const std::string& content);

  engine::FileSystem& m_fileSystem;
  std::filesystem::path m_folder;
  std::size_t m_maxFileBytes;
};

}  // namespace services
