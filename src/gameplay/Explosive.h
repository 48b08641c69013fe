#pragma once
// An explosive prop: touched (or, when set so, from its first frame on) it blows up a set time
// later: an explosion effect in the world, a blast of the prop's bomb, and the prop is gone. The
// effect removes itself after a while. Its blast sets off the props within `chainReach` that are
// not yet armed, as a touch would: the bomb throws only bodies, and props stand still, so a row
// of props goes off one after the other only through this reach.
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneRefs.h"

namespace wreckroom {

class prop_explosive : public engine::Component {
 public:
  bool explodesAfterTime = false;          // explode without being touched; scene data
  float timeBeforeExplosion = 3;           // seconds of game time; scene data
  engine::TemplateRef explosionParticles;  // the explosion effect; scene data
  float chainReach = 0;                    // world units, prop to prop; scene data

 protected:
  void awake() override;
  void start() override;
  void onTriggerEnter(engine::Component& other) override;

 private:
  void startExplosion();
  void setOffNeighbours();
  // Every start waits on its own; the first to end removes the prop, and the others with it.
  engine::Routine explode(float time);

  bool m_isArmed = false;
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
