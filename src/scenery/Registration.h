#pragma once

namespace wreckroom {

// The scenery behaviours (library wr_scenery).
void registerSceneryComponents();

}  // namespace wreckroom
