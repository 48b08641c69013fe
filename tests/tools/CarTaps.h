#pragma once
// Taps on objects in the world, where the main camera shows them.
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace wreckroom::testing {

// The middle of the object's box collider (its position when it has none).
inline engine::Vec3 boxMiddle(engine::SceneObject& o) {
  const auto* box = o.getComponent<physics::BoxCollider>();
  return o.transform().position() + (box ? o.transform().rotation() * box->center : engine::Vec3::zero());
}

// A press on the screen point under `world` this frame and the release in the next.
inline void tapWorldPoint(engine::Runtime& rt, engine::Vec3 world, float frame) {
  const engine::Vec3 p = render::Camera::main(rt)->worldToScreenPoint(world);
  rt.input().pressPointer({p.x, p.y});
  rt.step(frame);
  rt.input().releasePointer();
  rt.step(frame);
}

}  // namespace wreckroom::testing
