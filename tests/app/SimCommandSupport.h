#pragma once
// Runs `wreckroom sim ...` in the test process, into a scratch folder.
#include "app/commands/sim_command.h"
#include "support/CommandTest.h"

namespace simcommandtest {

class SimCommand : public testsupport::CommandTest {
 protected:
  void addCommand(CLI::App& app) override { commands::registerSimCommand(app, assetsDir, out, err); }
};

}  // namespace simcommandtest
