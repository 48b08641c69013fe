#pragma once
// Helpers shared by the service tests: a scratch folder, waiting for the worker thread, and the
// events kept in the analytics files.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Runtime.h"
#include "platform/services/Analytics.h"
#include "platform/services/EventSpool.h"

namespace testing_support {

// A folder of its own for one test, removed afterwards.
struct ScratchFolder {
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wreckroom-services-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path analytics() const { return path / services::kAnalyticsFolder; }
  std::filesystem::path path;
};

// Steps the runtime (results of the worker arrive in steps) until `done` holds; false when it
// never did within a generous limit, which only a fault reaches.
template <class Done>
bool eventually(engine::Runtime& rt, Done&& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    rt.step(1.0f / 30.0f);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Every event line kept in the analytics folder, oldest first. The worker may take a file away
// between listing and reading: then it is read again.
inline std::vector<std::string> keptLines(const std::filesystem::path& folder) {
  services::EventSpool spool(engine::diskFileSystem(), folder, 1 << 20);
  for (;;) {
    try {
      std::vector<std::string> lines;
      for (const std::string& name : spool.fileNames())
        for (std::string& line : spool.linesOf(name)) lines.push_back(std::move(line));
      return lines;
    } catch (const engine::FileError& e) {
      if (e.code() != std::errc::no_such_file_or_directory) throw;
    }
  }
}

}  // namespace testing_support
