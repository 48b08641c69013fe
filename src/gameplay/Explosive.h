#pragma once
// An explosive prop: touched (or, when set so, from its first frame on) it blows up a set time
// later: an explosion effect in the world, a blast of the prop's bomb, and the prop is gone. The
// effect removes itself after a while.
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneRefs.h"

namespace wreckroom {

class prop_explosive : public engine::Component {
 public:
  bool explodesAfterTime = false;          // explode without being touched; scene data
  float timeBeforeExplosion = 3;           // seconds of game time; scene data
  engine::TemplateRef explosionParticles;  // the explosion effect; scene data

 protected:
  void awake() override;
  void start() override;
  void onTriggerEnter(engine::Component& other) override;

 private:
  void startExplosion();
  // Every start waits on its own; the first to end removes the prop, and the others with it.
  engine::Routine explode(float time);
};

class explosionEffect : public engine::Component {
 public:
  float lengthOfExplosionEffect = 2;  // seconds of game time; scene data

 protected:
  void start() override;

 private:
  engine::Routine endExplosion(float length);
};

}  // namespace wreckroom
