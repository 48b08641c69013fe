#pragma once

namespace wreckroom {

// The services components (library wr_services).
void registerServicesComponents();

}  // namespace wreckroom
