/*
 * Joins the still room, the simulated car and the phone, and answers what a camera would see of
 * them. Time moves forward through advanceTo, which runs the car's physics in fixed steps. The
 * scene holds just the still shapes, so queries fetch the car's parts at its current pose and pass
 * them along. Pictures come from an optional frame source; depth falls back to ray casting.
 * Visibility of features and of the car is tested with rays that stop slightly short of the point.
 */
#include "platform/sim/Room.h"

#include <algorithm>
#include <cmath>

#include "platform/sim/Random.h"
#include "platform/sim/ToyCar.h"

namespace sim {

namespace {

// A point counts as seen when nothing lies in front of it by more than this (metres).
constexpr float kOcclusionSlack = 0.002f;

// How much a hand's flick varies: speed share, direction in degrees, spin in radians a second.
constexpr float kFlickSpeedSpread = 0.03f;
constexpr float kFlickHeadingSpread = 1.5f;
constexpr float kFlickSpinSpread = 0.4f;

}  // namespace

// The scene and the world are built from the member, because the parameter has been moved from by
// then.
Room::Room(RoomDescription description, std::uint64_t seed)
    : m_description(std::move(description)),
      m_scene(m_description),
      m_world(std::make_unique<RealWorld>(m_scene, m_description.floor)),
      m_seed(seed) {
  m_phone.setTremor(Tremor{.seed = mixSeed(seed, 0x7E)});
  m_phone.setPose(defaultPhonePose());
  placeCar(carStartPose());
}

std::unique_ptr<Room> Room::load(const std::filesystem::path& assetsDir, std::string_view name, std::uint64_t seed) {
  return std::make_unique<Room>(loadRoom(roomFile(assetsDir, name)), seed);
}

Room::~Room() = default;

void Room::advanceTo(double time) {
  if (time <= m_time) return;
  m_time = time;
  // Whole steps only; the remainder waits for a later call, so the motion does not depend on how
  // often this is called. Advancing by 1/60 s runs 8 steps. The tiny margin keeps rounding from
  // putting off a step that ends exactly at the target time.
  while (m_stepped + RealWorld::kStep <= m_time + 1e-9) {
    m_world->step();
    m_stepped += RealWorld::kStep;
  }
}

Pose Room::defaultPhonePose() const { return lookAt(m_description.phone.position, m_description.phone.target); }

Pose Room::carStartPose() const {
  const CarStart& c = m_description.car;
  // The start position is a point on the floor plan: its y is the room's Z.
  return {{c.position.x, 0, c.position.y}, yawRotation(c.heading)};
}

void Room::placeCar(const Pose& pose) {
  // Height and tilt are dropped: the car stands level on the floor and keeps just its heading.
  m_world->placeCar({{pose.position.x, 0, pose.position.z}, yawRotation(headingOf(pose.forward()))});
}

void Room::flick(Vec3 direction, float speed) {
  // The counter gives each flick its own variation, while the same room seed and the same order of
  // flicks repeat the same throws.
  Random hand(mixSeed(m_seed, static_cast<std::uint64_t>(++m_flicks)));
  // headingOf ignores the vertical part, so the launch is level. Direction +X, for instance, gives
  // 90° and a result between 88.5° and 91.5°.
  const float heading = headingOf(direction) + hand.uniform(-kFlickHeadingSpread, kFlickHeadingSpread);
  // A speed of 2 m/s comes out between 1.94 and 2.06.
  const float actualSpeed = speed * (1 + hand.uniform(-kFlickSpeedSpread, kFlickSpeedSpread));
  const float spin = hand.uniform(-kFlickSpinSpread, kFlickSpinSpread);
  m_world->launchCar(yawRotation(heading) * Vec3::forward() * actualSpeed, spin);
}

std::vector<Shape> Room::shapes() const {
  std::vector<Shape> all = m_scene.shapes();
  for (Shape& part : ToyCarGeometry::partsAt(carPose())) all.push_back(std::move(part));
  return all;
}

std::optional<SceneHit> Room::raycast(const Ray& ray, float maxDistance) const {
  const auto car = ToyCarGeometry::partsAt(carPose());
  return m_scene.raycast(ray, maxDistance, car);
}

void Room::depthImage(const Pose& sensorPose, const CameraIntrinsics& intrinsics, std::span<float> depth) const {
  // The source can decline by returning false; the rays then fill the image.
  if (m_frameSource && m_frameSource->drawDepthImage(*this, sensorPose, intrinsics, depth)) return;
  castDepthImage(sensorPose, intrinsics, depth);
}

void Room::castDepthImage(const Pose& sensorPose, const CameraIntrinsics& intrinsics, std::span<float> depth) const {
  const auto car = ToyCarGeometry::partsAt(carPose());
  for (int y = 0; y < intrinsics.height; ++y)
    for (int x = 0; x < intrinsics.width; ++x) {
      const Vec3 axisDir = intrinsics.unproject({x + 0.5f, y + 0.5f});
      const float stretch = axisDir.length();  // ray length per metre along the axis
      const Ray ray{sensorPose.position, sensorPose.applyToDirection(axisDir / stretch)};
      // Depth is measured along the optical axis, but the ray runs slantwise, so the range is
      // stretched here and the hit distance shrunk back below. At the phone camera's corner the
      // stretch is about 1.26: a wall 2 m deep is hit after 2.52 m and stored as 2. No hit within
      // range is stored as 0.
      const auto hit = m_scene.raycast(ray, kDepthRange * stretch, car);
      depth[static_cast<std::size_t>(y) * static_cast<std::size_t>(intrinsics.width) + static_cast<std::size_t>(x)] =
          hit ? hit->distance / stretch : 0.0f;
    }
}

// Tells whether something lies between eye and point: the `moving` shapes alone, or the room
// together with them when roomToo is set. The two points must not coincide, since the direction is
// divided by their distance.
bool Room::hiddenFrom(Vec3 eye, Vec3 point, std::span<const Shape> moving, bool roomToo) const {
  const Vec3 toPoint = point - eye;
  const float distance = toPoint.length();
  const Ray ray{eye, toPoint / distance};
  // Stopping 2 mm short keeps the surface the point lies on from counting as its own cover.
  const float reach = distance - kOcclusionSlack;
  if (roomToo) return m_scene.raycast(ray, reach, moving).has_value();
  return std::any_of(moving.begin(), moving.end(),
                     [&](const Shape& s) { return intersect(s, ray, reach).has_value(); });
}

void Room::visibleFeatures(const Pose& sensorPose, const CameraIntrinsics& intrinsics, float maxDistance,
                           std::vector<const FeaturePoint*>& out) const {
  out.clear();
  const auto car = ToyCarGeometry::partsAt(carPose());
  for (const FeaturePoint& f : m_scene.featurePoints()) {
    const Vec3 local = sensorPose.inverseApply(f.position);
    // The cheap tests come first so that the ray cast runs for few points. The distance is
    // measured along the optical axis, not straight to the point.
    if (local.z > maxDistance) continue;
    const auto pixel = intrinsics.project(local);
    if (!pixel || !intrinsics.inImage(*pixel)) continue;
    // Surfaces turned away from the camera cannot be seen.
    if (dot(f.normal, sensorPose.position - f.position) <= 0) continue;
    if (!hiddenFrom(sensorPose.position, f.position + f.normal * kOcclusionSlack, car, true)) out.push_back(&f);
  }
}

bool Room::drawCameraImage(const Pose& sensorPose, std::span<std::uint8_t> rgba) const {
  if (!m_frameSource || !m_frameSource->drawsPictures()) return false;
  m_frameSource->drawCameraImage(*this, sensorPose, m_intrinsics, rgba);
  return true;
}

CarView Room::carView(const Pose& sensorPose, const CameraIntrinsics& intrinsics) const {
  const Pose car = carPose();
  CarView view;
  // Outline: the projected corners and rims in front of the camera, clipped to the picture.
  const auto w = static_cast<float>(intrinsics.width), h = static_cast<float>(intrinsics.height);
  // Starts inside out, so the first projected point begins to shape it. A car wholly beyond the
  // right edge ends with left and right both at w, which the size test below turns into no box.
  PixelBox box{w, h, 0, 0};
  bool any = false;
  for (Vec3 p : ToyCarGeometry::outlinePoints()) {
    const auto pixel = intrinsics.project(sensorPose.inverseApply(car.apply(p)));
    if (!pixel) continue;
    box = {std::min(box.left, pixel->x), std::min(box.top, pixel->y), std::max(box.right, pixel->x),
           std::max(box.bottom, pixel->y)};
    any = true;
  }
  box = {std::clamp(box.left, 0.0f, w), std::clamp(box.top, 0.0f, h), std::clamp(box.right, 0.0f, w),
         std::clamp(box.bottom, 0.0f, h)};
  if (any && box.right > box.left && box.bottom > box.top) view.box = box;

  // Visible share: of the surface points the car itself does not hide from the camera, those
  // in the picture and not hidden by the room.
  const auto parts = ToyCarGeometry::partsAt(car);
  int facing = 0, seen = 0;
  for (const auto& sp : ToyCarGeometry::surfacePoints()) {
    const Vec3 p = car.apply(sp.position), n = car.applyToDirection(sp.normal);
    if (dot(n, sensorPose.position - p) <= 0) continue;
    const Vec3 justOutside = p + n * kOcclusionSlack;
    if (hiddenFrom(sensorPose.position, justOutside, parts, /*roomToo=*/false)) continue;
    // Points outside the picture still count here, so a car cut off by the edge gets a lower
    // share: 40 facing points with 30 seen give 0.75.
    ++facing;
    const auto pixel = intrinsics.project(sensorPose.inverseApply(p));
    // The car's own parts were tested above, so this ray needs to check just the room.
    if (pixel && intrinsics.inImage(*pixel) && !hiddenFrom(sensorPose.position, justOutside, {}, /*roomToo=*/true))
      ++seen;
  }
  view.visibleShare = facing ? static_cast<float>(seen) / static_cast<float>(facing) : 0.0f;
  // Keeps the two results in agreement: without an outline in the picture, nothing counts as
  // visible.
  if (!view.box) view.visibleShare = 0;
  return view;
}

}  // namespace sim
