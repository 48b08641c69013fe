#pragma once
// Helpers shared by the service tests: waiting for the worker thread, and the events kept in the
// analytics files.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Runtime.h"
#include "platform/services/Analytics.h"
#include "platform/services/EventSpool.h"

namespace testsupport {

// The analytics files of a persistent data folder.
inline std::filesystem::path analyticsFolder(const std::filesystem::path& dataFolder) {
  return dataFolder / services::kAnalyticsFolder;
}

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

}  // namespace testsupport
