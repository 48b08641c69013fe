#pragma once
// The AR platform's update, run by the engine once per step in its AR phase; installed by the app
// (wreckroom::installSystems), after physics and before the UI's input. With a room
// attached it runs the real world to the game time and, 30 times a second of game time, takes
// a camera frame: tracking status, the AR camera's pose under the session origin, feature
// points, the frame-received event (its handlers may acquire the picture and depth, drawn or
// computed then), and, five times a second, plane detection with its planes-changed event.
//
// The AR camera (the session origin's `camera` object) follows the tracked phone, turned so that
// its up is the screen's. Its render::Camera, when it has one, gets the intrinsics that match what
// the screen shows of the picture (render::DisplayMapping), and its render::CameraBackground,
// when active, each frame's picture: the game view shows the camera picture with the scene drawn
// over it from the same camera. Screen points reach camera pixels through that mapping only.
//
// The AR components find it through the runtime; it never hands out the room itself, so no
// game component can read the real world's ground truth.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ar/CpuImage.h"
#include "platform/ar/PlaneTracker.h"
#include "platform/ar/TrackingMonitor.h"
#include "platform/engine/Runtime.h"
#include "platform/render/DisplayMapping.h"
#include "platform/render/Texture.h"
#include "platform/sim/Camera.h"

namespace sim {
class Room;
struct FeaturePoint;
}  // namespace sim

namespace ar {

class ArSession;
class ArSessionOrigin;

class ArSystem : public engine::System {
 public:
  static constexpr double kCameraFrameRate = 30;
  // Camera frames per plane update.
  static constexpr int kFramesPerPlaneUpdate = 6;
  // Farther than this (metres) the phone finds neither features nor planes.
  static constexpr float kTrackingRange = 5;

  explicit ArSystem(engine::Runtime& runtime);
  ~ArSystem() override;

  // Connects the real world the phone is in; the room must outlive the runtime's use of it.
  void attachRoom(sim::Room& room);

  void arUpdate() override;

  // ---- for the AR components ----
  bool acquireCameraImage(ArCpuImage& image);
  bool acquireDepthImage(ArCpuImage& image);
  bool cameraIntrinsics(sim::CameraIntrinsics& intrinsics) const;
  // The AR camera's ray through a screen point, in session space; none before the first frame.
  std::optional<sim::Ray> sessionRayThroughScreenPoint(engine::Vec2 screenPoint) const;

 private:
  struct Frame {
    std::int64_t number = 0;
    double timestamp = 0;
    Pose sensorPose;                                // where the real camera was (room frame)
    std::shared_ptr<ArImagePixels> picture, depth;  // made on first acquisition
  };

  void restartSession(ArSession& session, ArSessionOrigin* origin);
  void takeFrame(ArSession& session, ArSessionOrigin* origin);
  void moveCamera(ArSessionOrigin& origin, const TrackingStatus& status);
  void showPicture(engine::SceneObject& camera);
  // How the screen shows the camera picture now.
  render::DisplayMapping displayMapping() const;
  void updatePointClouds(ArSessionOrigin& origin, const std::vector<const sim::FeaturePoint*>& seen);
  void updatePlanes(ArSessionOrigin& origin);
  // Points of plane-holding surfaces the frame's camera sees.
  std::vector<PlaneObservation> observeSurfaces() const;
  Pose toSession(const Pose& room) const { return m_roomToSession * room; }

  engine::Runtime& m_runtime;
  sim::Room* m_room = nullptr;
  bool m_started = false;
  std::int64_t m_nextFrame = 0;  // number of the next due frame, counted from game time 0
  std::optional<Frame> m_frame;
  std::shared_ptr<ArImagePixels> m_sparePicture, m_spareDepth;
  std::vector<float> m_depthScratch;
  std::shared_ptr<render::Texture2D> m_background;  // the picture the AR camera's background shows
  Pose m_roomToSession;
  Pose m_trackedCamera;  // the camera's sensor pose in session space as tracking reports it
  TrackingMonitor m_tracking;
  PlaneTracker m_planes;
  TrackableId m_pointCloudId = 0;
  std::vector<const sim::FeaturePoint*> m_seenFeatures;
};

// Connects `room` to the AR update installed in `runtime` (wreckroom::installSystems installs it).
// Throws engine::EngineError when none is installed.
ArSystem& attachRoom(engine::Runtime& runtime, sim::Room& room);

}  // namespace ar
