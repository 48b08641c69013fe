#pragma once

namespace wreckroom {

// The simulated-car and tool components (library wr_tools).
void registerToolsComponents();

}  // namespace wreckroom
