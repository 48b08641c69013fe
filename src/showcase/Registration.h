#pragma once

namespace wreckroom {

// The zombie showcase's components (library wr_showcase).
void registerShowcaseComponents();

}  // namespace wreckroom
