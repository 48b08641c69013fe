#pragma once
// A detected plane: a trackable on a scene object under the session origin, whose local pose is
// the plane's pose in session space (centre of the plane, +Y along its normal). Only upward-facing
// horizontal planes are detected: the floor and the tops of furniture.
#include <vector>

#include "platform/ar/ArTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace ar {

class ArPlane : public engine::Component {
 public:
  TrackableId trackableId() const { return m_id; }
  // Centre and normal in the world.
  engine::Vec3 center() const;
  engine::Vec3 normal() const;
  // Pose in session space (metres).
  const Pose& sessionPose() const { return m_sessionPose; }
  // Extent along the plane's own X and Z, in metres.
  engine::Vec2 size() const { return m_size; }
  // The boundary polygon in the plane's frame, (x, z) in metres, in order around the plane.
  const std::vector<engine::Vec2>& boundary() const { return m_boundary; }
  // Whether the plane-frame point (x, z) lies inside the boundary.
  bool containsPoint(engine::Vec2 planePoint) const;

 private:
  friend class ArPlaneManager;
  TrackableId m_id = 0;
  Pose m_sessionPose;
  engine::Vec2 m_size;
  std::vector<engine::Vec2> m_boundary;
};

// Draws its plane's boundary while it is enabled. Plane templates carry it; the game switches
// it on and off to show or hide the planes.
class ArPlaneMeshVisualizer : public engine::Component {};

}  // namespace ar
