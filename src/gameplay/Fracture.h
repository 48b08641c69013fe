#pragma once
// Swapping an object for its broken version: its first child in the level data, the pieces of a
// breakable structure that come apart once active. The intact look (its mesh renderer) and its
// box collider go (the first solid box on the object, else its first box).
#include "platform/engine/Component.h"

namespace wreckroom {

// Warns about what the swap needs and the object lacks: a first child, a mesh renderer and a box
// collider.
void checkFractureParts(const engine::Component& c);
// Activates the first child of the component's object; disables its mesh renderer and its box
// collider. Missing parts are left out.
void swapForBrokenVersion(const engine::Component& c);

// Swaps its object for the broken version whenever anything moving enters its trigger volume,
// in any state, without score.
class StartFracture : public engine::Component {
 protected:
  void awake() override;
  void onTriggerEnter(engine::Component& other) override;
};

}  // namespace wreckroom
