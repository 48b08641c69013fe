#pragma once

namespace wreckroom {

// Makes every component, shared asset and enumeration of the game and its platform known to
// scene data. Call once before loading scenes.
void registerAllComponents();

}  // namespace wreckroom
