#pragma once
// Swapping an object for its broken version: its first child in the level data, the pieces of a
// breakable structure that come apart once active. The intact look (its mesh renderer) and its
// box collider go (the first solid box on the object, else its first box).
#include "core/SoGameStateManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"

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

// A sturdier breakable: it takes `hitsToBreak` pushes. A hit is a touch by anything moving in a
// round, one per round however often things touch it then (a hit zombie's ragdoll comes in with
// the car); the hits before the last show `damagedLook`, the last swaps it for its broken version.
// It is a `StartFracture`, so the player bot and the level checks take it for a breakable as any.
class SturdyFracture : public StartFracture {
 public:
  int hitsToBreak = 2;                           // scene data
  engine::Ref<engine::SceneObject> damagedLook;  // scene data; may be none

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override { m_stateSubscription.release(); }
  void onTriggerEnter(engine::Component&) override {}  // hits are taken while touched
  void onTriggerStay(engine::Component& other) override;

 private:
  SoGameStateManager* m_store = nullptr;
  engine::ScopedSubscription m_stateSubscription;
  bool m_hitThisRound = false;
  int m_hits = 0;
};

}  // namespace wreckroom
