#pragma once
// Setting up a runtime for the game: the types that scene data names, and the platform systems
// that take part in the step.

namespace engine {
class Runtime;
}

namespace wreckroom {

// Makes every component, shared asset and enumeration of the game and its platform known to
// scene data. Call before loading scenes; later calls do nothing.
void registerAllComponents();

// Installs the platform's systems in their fixed order: physics, the AR update, UI input, the
// immediate-mode UI, sound, analytics, rendering. Throws engine::EngineError when the runtime has
// any of them already.
void installSystems(engine::Runtime& runtime);

}  // namespace wreckroom
