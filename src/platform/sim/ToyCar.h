#pragma once
// The real toy car's shape: a small blue car, 8 cm long, 4 cm wide and 3.5 cm high, with a body,
// a cabin and four dark wheels. Its frame has the origin on the floor under the middle of the
// car, +Z pointing forward and +Y up.
#include <vector>

#include "platform/sim/Shape.h"

namespace sim {

struct ToyCarGeometry {
  static constexpr float kLength = 0.08f;
  static constexpr float kWidth = 0.04f;
  static constexpr float kHeight = 0.035f;
  static constexpr float kWheelRadius = 0.008f;

  // Body, cabin and wheels (cylinders turned onto the X axis), in the car's frame.
  static const std::vector<Shape>& parts();
  // The parts placed at `carPose` (room frame).
  static std::vector<Shape> partsAt(const Pose& carPose);
  // Points on the parts' outer surfaces with their outward normals, in the car's frame, about
  // 5 mm apart: what a camera can see of the car.
  struct SurfacePoint {
    Vec3 position, normal;
  };
  static const std::vector<SurfacePoint>& surfacePoints();
  // The corners and rims that bound the car's outline in any view, in the car's frame.
  static const std::vector<Vec3>& outlinePoints();
};

}  // namespace sim
