#pragma once
// The session origin places session space (real metres, see ArTypes.h) in the world: its
// transform is session space's pose in the world and its scale is world units per real metre
// (the shipped scenes set 100: one world unit is a centimetre). The AR camera and every
// trackable (planes, point clouds) are its children, so moving the origin moves them all.
#include "platform/ar/ArTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"

namespace ar {

class ArSessionOrigin : public engine::Component {
 public:
  // The AR camera's scene object, a child of the origin; the AR update moves it with the phone.
  engine::Ref<engine::SceneObject> camera;

  // Moves and turns the origin (and so the camera and the trackables) so that `content` is seen
  // at the world pose (position, rotation) as the origin stands now; the content keeps its own
  // world pose, even when it is a child of the origin.
  void MakeContentAppearAt(engine::Transform& content, engine::Vec3 position, engine::Quat rotation);

  // World units per real metre: the Z component of the origin's local scale.
  float scale() const;
  Pose sessionToWorld(const Pose& session) const;
  Pose worldToSession(const Pose& world) const;
};

}  // namespace ar
