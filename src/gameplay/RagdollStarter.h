#pragma once
// A figure that collapses into its ragdoll when the car touches it, in any state, without score.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"

namespace media {
class Animator;
}

namespace wreckroom {

class RagdollStarter : public engine::Component {
 public:
  engine::Ref<media::Animator> animator;     // scene data
  engine::Ref<engine::SceneObject> skelett;  // the ragdoll; scene data

 protected:
  void awake() override;
  void onTriggerEnter(engine::Component& other) override;
};

}  // namespace wreckroom
