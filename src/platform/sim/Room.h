#pragma once
// The simulated room: the real world behind the AR platform. It holds the room's shapes, the
// real toy car in the room's own physics world, the phone in the player's hand and the room's
// time, and answers what the phone's sensors see: camera pictures (through a frame source),
// environment depth, feature points. It also knows the ground truth (where the car really is,
// where it shows in a picture, where the phone is), which only the app, tests, benchmarks and
// the data-set renderer read: no engine lookup leads here.
//
// Units: metres and seconds; the room frame (origin at the centre of the floor, floor at
// height 0, Y up, +Z forward, +X right).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/sim/Camera.h"
#include "platform/sim/Phone.h"
#include "platform/sim/RealWorld.h"
#include "platform/sim/RoomDescription.h"
#include "platform/sim/RoomScene.h"

namespace sim {

class Room;

// Draws what the phone camera sees: the renderer plugs in here.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // RGBA, 8 bits per channel, top row first, intrinsics.width × intrinsics.height pixels, the
  // picture upright as the sensor sees it (see Camera.h).
  virtual void drawCameraImage(const Room& room, const Pose& sensorPose, const CameraIntrinsics& intrinsics,
                               std::span<std::uint8_t> rgba) = 0;
  // Whether this source draws pictures at all; without, the camera gives none.
  virtual bool drawsPictures() const { return true; }
  // Environment depth as Room::depthImage gives it; false when this source draws none (the room
  // then casts rays).
  virtual bool drawDepthImage(const Room& room, const Pose& sensorPose, const CameraIntrinsics& intrinsics,
                              std::span<float> depth) = 0;
};

// A box in a camera picture: pixels, origin at the top-left, right and bottom exclusive.
struct PixelBox {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// Where the car shows in one camera picture.
struct CarView {
  // The car's outline clipped to the picture; none when no part of the car is in the picture.
  std::optional<PixelBox> box;
  // Share (0-1) of the car's camera-facing surface that is in the picture and not hidden.
  float visibleShare = 0;
};

class Room {
 public:
  // `seed` drives everything that varies from run to run: hand tremor and the hand's flicks.
  Room(RoomDescription description, std::uint64_t seed);
  // The shipped room NAME under assetsDir/rooms.
  static std::unique_ptr<Room> load(const std::filesystem::path& assetsDir, std::string_view name, std::uint64_t seed);
  ~Room();
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  const RoomDescription& description() const { return m_description; }
  const RoomScene& scene() const { return m_scene; }
  std::uint64_t seed() const { return m_seed; }

  // ---- time ----
  double time() const { return m_time; }
  // Runs the real world forward to `time` (never back) in fixed physics steps.
  void advanceTo(double time);

  // ---- the phone ----
  Phone& phone() { return m_phone; }
  const Phone& phone() const { return m_phone; }
  const CameraIntrinsics& cameraIntrinsics() const { return m_intrinsics; }
  // The camera's sensor pose now.
  Pose cameraPose() const { return m_phone.poseAt(m_time); }
  // The room's default phone view, held in portrait.
  Pose defaultPhonePose() const;

  // ---- the toy car ----
  Pose carPose() const { return m_world->carPose(); }
  Vec3 carVelocity() const { return m_world->carVelocity(); }
  bool carAtRest() const { return m_world->carAtRest(); }
  Pose carStartPose() const;
  // Puts the car down at rest, its origin at floor level under `pose` (only the yaw counts).
  void placeCar(const Pose& pose);
  // A flick by hand: the car leaves at about `speed` metres a second along the horizontal
  // `direction`. A hand is not a machine: speed, direction and a little spin vary by a seeded
  // few percent, the same for the same seed and the same flick.
  void flick(Vec3 direction, float speed);

  // ---- what the sensors see ----
  // Everything there is to draw now: the room, then the car's parts at its pose.
  std::vector<Shape> shapes() const;
  // Nearest hit of a ray on the room and the car.
  std::optional<SceneHit> raycast(const Ray& ray, float maxDistance) const;
  // Distance along the optical axis in metres for every pixel, top row first; 0 where nothing
  // is within reach (kDepthRange). Drawn by the frame source when it draws depth, else found by
  // casting a ray through each pixel's centre (castDepthImage).
  void depthImage(const Pose& sensorPose, const CameraIntrinsics& intrinsics, std::span<float> depth) const;
  void castDepthImage(const Pose& sensorPose, const CameraIntrinsics& intrinsics, std::span<float> depth) const;
  static constexpr float kDepthRange = 10;
  // The feature points on textured surfaces that the camera sees from `sensorPose`: in the
  // picture, facing it, not hidden and within `maxDistance`.
  void visibleFeatures(const Pose& sensorPose, const CameraIntrinsics& intrinsics, float maxDistance,
                       std::vector<const FeaturePoint*>& out) const;
  // How much light there is for the camera: ambient plus the directional light's strength.
  float lightLevel() const { return m_description.light.ambient + m_description.light.intensity; }

  // ---- pictures ----
  void setFrameSource(FrameSource* source) { m_frameSource = source; }
  FrameSource* frameSource() const { return m_frameSource; }
  // Draws the camera picture through the frame source; false when there is none or it draws no
  // pictures.
  bool drawCameraImage(const Pose& sensorPose, std::span<std::uint8_t> rgba) const;

  // ---- ground truth ----
  CarView carView(const Pose& sensorPose, const CameraIntrinsics& intrinsics) const;

 private:
  // Whether something lies between eye and point: the `moving` shapes, and the room's own when
  // `roomToo`.
  bool hiddenFrom(Vec3 eye, Vec3 point, std::span<const Shape> moving, bool roomToo) const;

  RoomDescription m_description;
  RoomScene m_scene;
  std::unique_ptr<RealWorld> m_world;
  std::uint64_t m_seed;
  CameraIntrinsics m_intrinsics = CameraIntrinsics::phone();
  Phone m_phone;
  double m_time = 0;
  double m_stepped = 0;  // room time the physics has reached
  int m_flicks = 0;
  FrameSource* m_frameSource = nullptr;
};

}  // namespace sim
