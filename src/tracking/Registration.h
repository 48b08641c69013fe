#pragma once

namespace wreckroom {

// The car-tracking components (library wr_tracking).
void registerTrackingComponents();

}  // namespace wreckroom
