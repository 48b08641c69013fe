#pragma once
// Runs `wreckroom sim ...` in the test process, into a scratch folder.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/sim_command.h"
#include "support/TempDir.h"

namespace simcommandtest {

class SimCommand : public ::testing::Test {
 protected:
  // Runs `wreckroom <arguments>` and returns its exit code.
  int run(const std::string& arguments) {
    out.str("");
    err.str("");
    CLI::App app("wreckroom");
    commands::registerSimCommand(
        app, [] { return std::filesystem::path(WRECKROOM_ASSETS_DIR); }, out, err);
    try {
      app.parse(arguments, false);
    } catch (const CLI::ParseError& e) {
      return app.exit(e, out, err);
    }
    return 0;
  }
  static std::vector<std::string> lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  testsupport::TempDir dir;
  std::ostringstream out, err;
};

}  // namespace simcommandtest
