#pragma once

namespace wreckroom {

// The level-placement components (library wr_placement).
void registerPlacementComponents();

}  // namespace wreckroom
