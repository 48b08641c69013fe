/*
 * Clears the captured output, parses the arguments with a fresh app and turns parse errors into
 * exit codes.
 */
#include "support/CommandTest.h"

#include <CLI/CLI.hpp>

namespace testsupport {

int CommandTest::run(const std::string& arguments) {
  out.str("");
  err.str("");
  CLI::App app("wreckroom");
  addCommand(app);
  try {
    app.parse(arguments, false);
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err);
  }
  return 0;
}

}  // namespace testsupport
