#pragma once

namespace wreckroom {

// The menu and tutorial components (library wr_gameui).
void registerUiComponents();

}  // namespace wreckroom
