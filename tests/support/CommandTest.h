#pragma once
// Runs one of the executable's commands in the test process, parsed as the command line would be,
// with its output caught. The test target defines WRECKROOM_ASSETS_DIR and links
// wr_command_test_support, which holds the command-line parsing: the command-line library costs
// seconds in every file that includes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace CLI {
class App;
}

namespace testsupport {

class CommandTest : public ::testing::Test {
 protected:
  // Registers the command under test on `app`, writing to `out` and `err`.
  virtual void addCommand(CLI::App& app) = 0;

  // Runs `wreckroom <arguments>` and returns its exit code.
  int run(const std::string& arguments);

  static std::filesystem::path assetsDir() { return WRECKROOM_ASSETS_DIR; }
  std::filesystem::path dataDir() const { return dir / "data"; }

  static std::vector<std::string> lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir dir;
  std::ostringstream out, err;
};

}  // namespace testsupport
