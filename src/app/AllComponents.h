#pragma once
// Setting up a runtime for the game: the types that scene data names, and the platform systems
// that take part in the step.
#include "platform/engine/Math.h"
#include "platform/services/ServiceSettings.h"

namespace engine {
class Runtime;
}

namespace wreckroom {

// Makes every component, shared asset and enumeration of the game and its platform known to
// scene data. Call before loading scenes; later calls do nothing.
void registerAllComponents();

// The physics world's gravity in the game: world units are centimetres (981 cm/s²).
inline constexpr engine::Vec3 kGameGravity{0, -981, 0};

// Installs the platform's systems in their fixed order: physics (with the game's gravity), the AR
// update, UI input, the immediate-mode UI, sound, the service clients (analytics, deep links, web
// pages) with `services`' settings, rendering. Throws engine::EngineError when the runtime has any
// of them already.
void installSystems(engine::Runtime& runtime, const services::ServiceSettings& services = {});

// One step of a scripted run (the walk-through, `wreckroom scene`) of a runtime set up by
// installSystems: the step, then a bounded wait for the analytics client's answers, which then
// arrive in the next step, so that what the run logs does not depend on the disk's or the
// network's speed.
void stepScripted(engine::Runtime& runtime, float frameTime);

}  // namespace wreckroom
