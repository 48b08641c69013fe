#pragma once

namespace wreckroom {

// The round-gameplay components (library wr_gameplay).
void registerGameplayComponents();

}  // namespace wreckroom
