/*
 * Models the toy car as simple boxes and cylinders and derives point sets from them. The parts are
 * built once in the car's frame, and both point sets are computed from that one list, so a change
 * of size or place reaches them without further edits. Surface points carry normals and leave out
 * spots covered by a neighbouring part; outline points are box corners and wheel rims. Each cached
 * list is built on first use and then shared by reference, while placing the car in a room works
 * on a fresh copy.
 */
#include "platform/sim/ToyCar.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr float kClearance = 0.006f;     // floor to the underside of the body
constexpr float kBodyHeight = 0.016f;
constexpr float kWheelWidth = 0.007f;
constexpr float kAxle = 0.026f;          // axle distance from the middle of the car
constexpr float kSampleSpacing = 0.005f;
constexpr int kRimSamples = 24;

Material paint(float r, float g, float b, std::uint32_t seed) {
  Material m;
  m.pattern = Pattern::Plain;
  m.color = {r, g, b, 1};
  m.accent = m.color;
  m.seed = seed;
  return m;
}

std::vector<Shape> buildParts() {
  const Material body = paint(0.08f, 0.25f, 0.85f, 1), cabin = paint(0.30f, 0.50f, 0.95f, 2),
                 tyre = paint(0.06f, 0.06f, 0.07f, 3);
  // The cabin takes what height is left, so the roof lands on kHeight: 0.035 - 0.006 - 0.016 =
  // 0.013 m.
  const float cabinHeight = ToyCarGeometry::kHeight - kClearance - kBodyHeight;
  std::vector<Shape> parts;
  parts.push_back({"car/body", ShapeKind::Box, ShapeRole::Car, Pose{{0, kClearance + kBodyHeight / 2, 0}, {}},
                   {ToyCarGeometry::kWidth, kBodyHeight, ToyCarGeometry::kLength}, body});
  parts.push_back({"car/cabin", ShapeKind::Box, ShapeRole::Car,
                   Pose{{0, kClearance + kBodyHeight + cabinHeight / 2, -0.006f}, {}},
                   {ToyCarGeometry::kWidth * 0.85f, cabinHeight, ToyCarGeometry::kLength * 0.52f}, cabin});
  // Cylinders stand along Y in their own frame; a quarter turn about the car's forward axis lays
  // them along X as wheels.
  const Quat onX = Quat::angleAxis(90, Vec3::forward());
  // Sets the outer wheel faces flush with the body's sides: 0.02 - 0.0035 = 0.0165 m to the
  // wheel's middle.
  const float wheelX = ToyCarGeometry::kWidth / 2 - kWheelWidth / 2;
  int n = 1;
  for (float z : {kAxle, -kAxle})
    for (float x : {-wheelX, wheelX})
      parts.push_back({"car/wheel" + std::to_string(n++), ShapeKind::Cylinder, ShapeRole::Car,
                       Pose{{x, ToyCarGeometry::kWheelRadius, z}, onX},
                       {2 * ToyCarGeometry::kWheelRadius, kWheelWidth, 2 * ToyCarGeometry::kWheelRadius}, tyre});
  return parts;
}

}  // namespace

const std::vector<Shape>& ToyCarGeometry::parts() {
  static const std::vector<Shape> parts = buildParts();
  return parts;
}

std::vector<Shape> ToyCarGeometry::partsAt(const Pose& carPose) {
  std::vector<Shape> placed = parts();
  // The part's own pose applies first and the car's second; swapping them would move the parts
  // about within the car.
  for (Shape& s : placed) s.pose = carPose * s.pose;
  return placed;
}

const std::vector<ToyCarGeometry::SurfacePoint>& ToyCarGeometry::surfacePoints() {
  static const std::vector<SurfacePoint> points = [] {
    std::vector<SurfacePoint> out;
    for (const Shape& s : parts()) {
      const Vec3 h = s.size * 0.5f;
      if (s.kind == ShapeKind::Box) {
        // A grid on each face.
        for (int axis = 0; axis < 3; ++axis)
          for (float sign : {-1.0f, 1.0f}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const float hs[3] = {h.x, h.y, h.z};
            // Rounding down makes the cells 5 mm or a little more: the cabin's 34 mm width gives 6
            // cells of about 5.7 mm. A side shorter than 5 mm still gets one.
            const int nu = std::max(1, static_cast<int>(2 * hs[u] / kSampleSpacing));
            const int nv = std::max(1, static_cast<int>(2 * hs[v] / kSampleSpacing));
            for (int i = 0; i < nu; ++i)
              for (int j = 0; j < nv; ++j) {
                float c[3];
                c[axis] = sign * hs[axis];
                // Cell centres, so no sample falls on an edge: with 6 cells the first sits at -5/6
                // of the half size.
                c[u] = (-1 + (2 * i + 1.0f) / nu) * hs[u];
                c[v] = (-1 + (2 * j + 1.0f) / nv) * hs[v];
                const Vec3 n{axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0};
                out.push_back({s.pose.apply({c[0], c[1], c[2]}), s.pose.applyToDirection(n)});
              }
          }
      } else {
        // Tread and both side faces of a wheel.
        for (int k = 0; k < kRimSamples / 2; ++k) {
          // Twelve angles 30 degrees apart, starting at 15.
          const float a = 2 * engine::kPi * (k + 0.5f) / (kRimSamples / 2);
          const Vec3 radial{std::cos(a), 0, std::sin(a)};
          out.push_back({s.pose.apply({radial.x * h.x, 0, radial.z * h.z}), s.pose.applyToDirection(radial)});
          for (float cap : {-1.0f, 1.0f})
            out.push_back({s.pose.apply({radial.x * h.x * 0.5f, cap * h.y, radial.z * h.z * 0.5f}),
                           s.pose.applyToDirection({0, cap, 0})});
        }
      }
    }
    // Points buried in another part (the body's top under the cabin, the wheels' inner halves)
    // can never be seen.
    std::erase_if(out, [](const SurfacePoint& p) {
      // The 1 mm step takes the point off its own part's surface, so a hit means that a part
      // covers it.
      const Vec3 justOutside = p.position + p.normal * 0.001f;
      return std::any_of(parts().begin(), parts().end(), [&](const Shape& s) { return contains(s, justOutside); });
    });
    return out;
  }();
  return points;
}

const std::vector<Vec3>& ToyCarGeometry::outlinePoints() {
  static const std::vector<Vec3> points = [] {
    std::vector<Vec3> out;
    for (const Shape& s : parts()) {
      const Vec3 h = s.size * 0.5f;
      if (s.kind == ShapeKind::Box) {
        for (float x : {-h.x, h.x})
          for (float y : {-h.y, h.y})
            for (float z : {-h.z, h.z}) out.push_back(s.pose.apply({x, y, z}));
      } else {
        for (int k = 0; k < kRimSamples; ++k) {
          // Rim points every 15 degrees; straight lines between them stray less than 0.07 mm from
          // the true circle.
          const float a = 2 * engine::kPi * k / kRimSamples;
          for (float cap : {-h.y, h.y}) out.push_back(s.pose.apply({std::cos(a) * h.x, cap, std::sin(a) * h.z}));
        }
      }
    }
    return out;
  }();
  return points;
}

}  // namespace sim
