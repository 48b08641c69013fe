/*
 * Samples the attached room at camera rate and turns each sample into what the AR components
 * report. arUpdate advances the room, restarts the session when needed and calls takeFrame once a
 * frame is due. takeFrame stores the sample in m_frame, runs tracking on it, then moves the
 * camera, shows the picture and refreshes points and planes from that same sample. Room poses
 * enter session space through m_roomToSession and reach the world through the session origin. The
 * acquire functions make the frame's picture or depth on first request and share it afterwards, so
 * they fail until a frame has been taken.
 */
#include "platform/ar/ArSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ar/ArCameraManager.h"
#include "platform/ar/ArOcclusionManager.h"
#include "platform/ar/ArPlaneManager.h"
#include "platform/ar/ArPointCloud.h"
#include "platform/ar/ArSession.h"
#include "platform/ar/ArSessionOrigin.h"
#include "platform/render/Camera.h"
#include "platform/sim/Room.h"
#include "platform/sim/RoomRenderer.h"

namespace ar {

namespace {

// Plane detection looks along a grid of rays across the picture.
constexpr int kPlaneRaysAcross = 48;
constexpr int kPlaneRaysDown = 36;
// Surfaces seen more edge-on than this (cosine of the angle to their normal) yield no plane.
constexpr float kMinPlaneViewCosine = 0.2f;
constexpr TrackableId kPointCloudIds = 1ull << 63;
// Game time is float: a frame counts as due this close to its moment.
constexpr double kFrameSlack = 1e-4;

// The phone's heading about the up axis: where the camera looks, or, looking straight down, where
// the top of the screen points (`screenTurn`: from the sensor's axes to the screen's).
float headingOfPhone(const Pose& sensor, engine::Quat screenTurn) {
  // The limit is on the squared horizontal length: below 0.1, a view within about 6 degrees of
  // vertical, the forward vector gives no steady heading.
  engine::Vec3 f = sensor.forward();
  if (f.x * f.x + f.z * f.z < 0.01f) f = sensor.rotation * (screenTurn * engine::Vec3::up());
  return sim::headingOf(f);
}

template <class T>
T* findLive(const engine::Runtime& rt) {
  T* c = rt.findObjectOfType<T>();
  return c && c->isActiveAndEnabled() ? c : nullptr;
}

// A buffer for the next picture: the last one again unless a CPU image still holds it.
std::shared_ptr<ArImagePixels> reuse(std::shared_ptr<ArImagePixels>& spare) {
  // A count of 1 means that only the spare slot holds the buffer, so it can be overwritten.
  // Otherwise only this share is dropped, and whoever still holds the image keeps its pixels
  // unchanged.
  if (spare && spare.use_count() == 1) return std::move(spare);
  spare.reset();
  return std::make_shared<ArImagePixels>();
}

}  // namespace

ArSystem::ArSystem(engine::Runtime& runtime) : m_runtime(runtime) {}

ArSystem::~ArSystem() = default;

// The old frame's pose belongs to the previous room, so it is dropped here. Images and rays are
// then refused until a live session has restarted and taken a frame in the new room.
void ArSystem::attachRoom(sim::Room& room) {
  m_room = &room;
  m_started = false;
  m_frame.reset();
}

ArSystem& attachRoom(engine::Runtime& runtime, sim::Room& room) {
  ArSystem& system = runtime.system<ArSystem>();
  system.attachRoom(room);
  return system;
}

void ArSystem::arUpdate() {
  if (!m_room) return;
  ArSession* session = findLive<ArSession>(m_runtime);
  if (!session) return;
  ArSessionOrigin* origin = m_runtime.findObjectOfType<ArSessionOrigin>();
  const double now = m_runtime.time().time();
  m_room->advanceTo(now);
  // Comes after advanceTo, because the restart takes the phone's present pose as the session's
  // start, and before the due check, because it sets m_nextFrame.
  if (!m_started || session->m_resetRequested) restartSession(*session, origin);
  // Frame 3 is due at 0.1 s, so 0.09995 s already counts and the next one becomes 4. An update
  // arriving only at 0.25 s takes a single frame and goes on to number 8.
  if (now + kFrameSlack < static_cast<double>(m_nextFrame) / kCameraFrameRate) return;
  // However late, one frame: the camera hands over its newest picture.
  m_nextFrame = static_cast<std::int64_t>(std::floor((now + kFrameSlack) * kCameraFrameRate)) + 1;
  takeFrame(*session, origin);
}

void ArSystem::restartSession(ArSession& session, ArSessionOrigin* origin) {
  // Cleared first, since the plane manager has to be told exactly which ids the tracker dropped.
  const std::vector<TrackableId> dropped = m_planes.clear();
  // These lookups skip the enabled check of findLive: a disabled manager must also let go of
  // trackables placed in the old session space.
  ArPlaneManager* planes = m_runtime.findObjectOfType<ArPlaneManager>(true);
  if (planes && origin) planes->apply(origin->object(), {}, {}, dropped);
  if (ArPointCloudManager* clouds = m_runtime.findObjectOfType<ArPointCloudManager>(true)) clouds->removeAll();
  m_tracking.reset();
  // Session space starts where the phone is now, level, facing the phone's heading.
  const Pose phone = m_room->cameraPose();
  const float heading = headingOfPhone(phone, displayMapping().sensorRotation().inverse());
  // Only the yaw is used, so session space stays level however the phone is tilted. A phone at (2,
  // 1.4, 3) in the room maps to (0, 0, 0).
  m_roomToSession = Pose{phone.position, sim::yawRotation(heading)}.inverse();
  // Set here so that, while position is not yet tracked, the camera turns at the new start and not
  // at a place from the old session.
  m_trackedCamera = toSession(phone);
  session.m_resetRequested = false;
  session.m_state = ArSessionState::SessionInitializing;
  session.m_mode = ArTrackingMode::None;
  session.m_reason = ArNotTrackingReason::Initializing;
  // Each restart yields a new id: the low bits count up while the top bit stays set, giving 2^63 +
  // 1, then 2^63 + 2.
  m_pointCloudId = kPointCloudIds | (m_pointCloudId + 1);
  m_frame.reset();
  // At 0.1 s this gives frame 3, due in this same update; at 0.11 s it gives 4. Without the slack,
  // a float time a hair past 0.1 would skip to 4.
  m_nextFrame = static_cast<std::int64_t>(std::ceil(m_runtime.time().time() * kCameraFrameRate - kFrameSlack));
  m_started = true;
}

void ArSystem::takeFrame(ArSession& session, ArSessionOrigin* origin) {
  const double now = m_runtime.time().time();
  // The first frame after a restart has no predecessor, so tracking is given one nominal frame
  // interval.
  const double sincePrevious = m_frame ? now - m_frame->timestamp : 1.0 / kCameraFrameRate;
  Frame frame{m_frame ? m_frame->number + 1 : 1, now, m_room->cameraPose(), nullptr, nullptr};
  // The outgoing frame hands over its buffers before m_frame is overwritten, which would otherwise
  // drop them and cost a new allocation for the next picture.
  if (m_frame) {
    m_sparePicture = std::move(m_frame->picture);
    m_spareDepth = std::move(m_frame->depth);
  }
  m_frame = std::move(frame);

  m_room->visibleFeatures(m_frame->sensorPose, m_room->cameraIntrinsics(), kTrackingRange, m_seenFeatures);
  const TrackingStatus& status = m_tracking.update(
      {sincePrevious, m_frame->sensorPose, static_cast<int>(m_seenFeatures.size()), m_room->lightLevel()});
  session.m_state = status.state;
  session.m_mode = status.mode;
  session.m_reason = status.reason;

  // The camera moves before points, event and planes, so whatever follows in this frame already
  // works with the new pose.
  if (origin) moveCamera(*origin, status);
  if (engine::SceneObject* camera = origin ? origin->camera.getOrNull() : nullptr) showPicture(*camera);
  if (ArPointCloudManager* clouds = findLive<ArPointCloudManager>(m_runtime);
      clouds && origin && status.positionTracked())
    updatePointClouds(*origin, m_seenFeatures);
  // Handlers run after status, camera and points are set, so an image they acquire belongs to this
  // frame. Plane changes come only after them.
  if (ArCameraManager* camera = findLive<ArCameraManager>(m_runtime)) {
    camera->frameReceived.raiseGuarded(
        [&](const auto& call) { m_runtime.guarded("ArCameraManager.frameReceived", call); },
        ArCameraFrameEventArgs{now});
  }
  // Frame numbers begin at 1 after a restart, so the first plane update falls on frame 6.
  if (origin && status.positionTracked() && m_frame->number % kFramesPerPlaneUpdate == 0) updatePlanes(*origin);
}

void ArSystem::moveCamera(ArSessionOrigin& origin, const TrackingStatus& status) {
  const Pose seen = toSession(m_frame->sensorPose);
  // Without position tracking the camera only turns; it catches up when tracking comes back.
  if (status.positionTracked())
    m_trackedCamera = seen;
  else
    m_trackedCamera.rotation = seen.rotation;
  // The tracked pose is already stored by now, so screen rays keep following the phone even when
  // the origin has no camera object.
  engine::SceneObject* camera = origin.camera.getOrNull();
  if (!camera) return;
  const render::DisplayMapping mapping = displayMapping();
  const Pose world =
      origin.sessionToWorld({m_trackedCamera.position, m_trackedCamera.rotation * mapping.sensorRotation().inverse()});
  camera->transform().setPosition(world.position);
  camera->transform().setRotation(world.rotation);
  if (auto* lens = camera->getComponent<render::Camera>())
    lens->intrinsics = mapping.displayIntrinsics(sim::renderIntrinsics(m_room->cameraIntrinsics()));
}

void ArSystem::showPicture(engine::SceneObject& camera) {
  auto* background = camera.getComponent<render::CameraBackground>();
  if (!background || !background->isActiveAndEnabled()) return;
  ArCpuImage image;
  // Acquiring draws the picture if nobody has asked for it yet. An active background therefore
  // causes a drawing every frame; without one, pictures are drawn on request only.
  if (!acquireCameraImage(image)) return;
  if (!m_background || m_background->width() != image.width() || m_background->height() != image.height())
    m_background = std::make_shared<render::Texture2D>(image.width(), image.height());
  // Textures keep the bottom row first.
  image.convert(image.wholeImage(ArTransformation::MirrorY), m_background->rawTextureData());
  image.release();
  m_background->apply();
  background->setPicture(m_background);
}

// Built afresh on each call, so a change of screen size or orientation takes effect at once.
// Callers must have a room attached, as m_room is not checked.
render::DisplayMapping ArSystem::displayMapping() const {
  const engine::Screen& screen = m_runtime.screen();
  const sim::CameraIntrinsics& camera = m_room->cameraIntrinsics();
  return {camera.width, camera.height, screen.width, screen.height, screen.orientation};
}

// Relies on takeFrame having just found a live manager; the lookup here is not checked again.
void ArSystem::updatePointClouds(ArSessionOrigin& origin, const std::vector<const sim::FeaturePoint*>& seen) {
  ArPointCloudManager* clouds = findLive<ArPointCloudManager>(m_runtime);
  std::vector<ArFeature> features;
  features.reserve(seen.size());
  for (const sim::FeaturePoint* f : seen) {
    // Room space and session space are both in metres, so the range can be measured in the room. A
    // feature at 1 m gets confidence 0.8; one at 4.8 m would get 0.04 and is raised to 0.1.
    const float range = distance(f->position, m_frame->sensorPose.position);
    features.push_back({f->id, m_roomToSession.apply(f->position), std::clamp(1 - range / kTrackingRange, 0.1f, 1.0f)});
  }
  clouds->showFeatures(origin.object(), m_pointCloudId, features);
}

void ArSystem::updatePlanes(ArSessionOrigin& origin) {
  ArPlaneManager* manager = findLive<ArPlaneManager>(m_runtime);
  if (!manager) return;
  // Planes the manager has lost are forgotten before integrate, so the changes are worked out
  // without them.
  for (TrackableId id : manager->takeLostPlanes()) m_planes.forget(id);

  const sim::RoomScene& scene = m_room->scene();
  const PlaneChanges changes = m_planes.integrate(observeSurfaces());
  if (changes.empty()) return;
  auto states = [&](const std::vector<TrackableId>& ids) {
    std::vector<ArPlaneState> out;
    for (TrackableId id : ids) {
      // The added and updated ids come straight from integrate and must still be known to the
      // tracker, because the pointer is used unchecked.
      const TrackedPlane* p = m_planes.plane(id);
      const Pose& frame = scene.surfaces()[static_cast<std::size_t>(p->surface)].frame;
      out.push_back({id, toSession(frame * Pose{{p->centre.x, 0, p->centre.y}, {}}), p->size, p->boundary});
    }
    return out;
  };
  manager->apply(origin.object(), states(changes.added), states(changes.updated), changes.removed);
}

// Works in two passes: the first casts the grid of rays and keeps at most one point for each, the
// second lists those points and fills the gaps between neighbours. Points are x and z in the
// surface's own frame.
std::vector<PlaneObservation> ArSystem::observeSurfaces() const {
  const sim::RoomScene& scene = m_room->scene();
  const sim::CameraIntrinsics& camera = m_room->cameraIntrinsics();
  const Pose& sensor = m_frame->sensorPose;
  // What each ray of the grid sees of a plane-holding surface, if anything.
  std::vector<std::optional<PlaneObservation>> grid(kPlaneRaysAcross * kPlaneRaysDown);
  for (int j = 0; j < kPlaneRaysDown; ++j)
    for (int i = 0; i < kPlaneRaysAcross; ++i) {
      // Rays pass through the middle of their grid cells: in a picture 1920 pixels wide, column 0
      // looks through x = 20 and column 47 through x = 1900.
      const engine::Vec2 pixel{(i + 0.5f) * static_cast<float>(camera.width) / kPlaneRaysAcross,
                               (j + 0.5f) * static_cast<float>(camera.height) / kPlaneRaysDown};
      const sim::Ray ray{sensor.position, sensor.applyToDirection(camera.unproject(pixel)).normalized()};
      const auto hit = m_room->raycast(ray, kTrackingRange);
      if (!hit) continue;
      const int surface = scene.surfaceOf(hit->shape);
      if (surface < 0 || !scene.surfaces()[static_cast<std::size_t>(surface)].textured) continue;
      // Only surfaces facing up count: a normal.y of 0.95 allows about 18 degrees of tilt.
      if (hit->normal.y < 0.95f || -dot(ray.direction, hit->normal) < kMinPlaneViewCosine) continue;
      const engine::Vec3 local = scene.surfaces()[static_cast<std::size_t>(surface)].frame.inverseApply(hit->point);
      grid[static_cast<std::size_t>(j * kPlaneRaysAcross + i)] = PlaneObservation{surface, {local.x, local.z}};
    }
  // Neighbouring rays on the same surface see the stretch between them too: far from the phone
  // the rays fan out wider than the plane cells.
  std::vector<PlaneObservation> seen;
  auto between = [&](const PlaneObservation& a, const std::optional<PlaneObservation>& b) {
    if (!b || b->surface != a.surface) return;
    const engine::Vec2 d = b->point - a.point;
    // Spacing is at most half a cell, so no cell on the stretch is stepped over. Points 1.5 cells
    // apart give 3 steps and two added points; the ends are left out because the grid supplies
    // them.
    const int steps = static_cast<int>(std::ceil(std::sqrt(d.x * d.x + d.y * d.y) / (PlaneTracker::kCellSize / 2)));
    for (int k = 1; k < steps; ++k) seen.push_back({a.surface, a.point + d * (static_cast<float>(k) / steps)});
  };
  for (int j = 0; j < kPlaneRaysDown; ++j)
    for (int i = 0; i < kPlaneRaysAcross; ++i) {
      const auto& here = grid[static_cast<std::size_t>(j * kPlaneRaysAcross + i)];
      if (!here) continue;
      seen.push_back(*here);
      // Looking only right and down joins each pair of neighbours once.
      if (i + 1 < kPlaneRaysAcross) between(*here, grid[static_cast<std::size_t>(j * kPlaneRaysAcross + i + 1)]);
      if (j + 1 < kPlaneRaysDown) between(*here, grid[static_cast<std::size_t>((j + 1) * kPlaneRaysAcross + i)]);
    }
  return seen;
}

bool ArSystem::acquireCameraImage(ArCpuImage& image) {
  if (!m_room || !m_frame) return false;
  if (!m_frame->picture) {
    const sim::CameraIntrinsics& camera = m_room->cameraIntrinsics();
    // The pixels reach m_frame only after a successful drawing; on failure the frame stays without
    // a picture and a later call tries again. The old byte storage is moved into the new header so
    // that its memory is reused.
    std::shared_ptr<ArImagePixels> pixels = reuse(m_sparePicture);
    *pixels = {camera.width, camera.height, ArImageFormat::RGBA32, m_frame->timestamp, std::move(pixels->bytes)};
    pixels->bytes.resize(static_cast<std::size_t>(camera.width) * static_cast<std::size_t>(camera.height) * 4);
    if (!m_room->drawCameraImage(m_frame->sensorPose, pixels->bytes)) return false;
    m_frame->picture = std::move(pixels);
  }
  // The image shares the frame's buffer and does not copy it; its hold is what makes reuse pass
  // over the buffer later.
  image = ArCpuImage(m_frame->picture);
  return true;
}

bool ArSystem::acquireDepthImage(ArCpuImage& image) {
  if (!m_room || !m_frame) return false;
  if (!m_frame->depth) {
    constexpr int w = ArOcclusionManager::kDepthWidth, h = ArOcclusionManager::kDepthHeight;
    m_depthScratch.resize(static_cast<std::size_t>(w * h));
    // The intrinsics are resized to the depth image's dimensions, so that it covers the same view
    // as the picture with fewer pixels.
    m_room->depthImage(m_frame->sensorPose, m_room->cameraIntrinsics().resized(w, h), m_depthScratch);
    std::shared_ptr<ArImagePixels> pixels = reuse(m_spareDepth);
    *pixels = {w, h, ArImageFormat::DepthFloat32, m_frame->timestamp, std::move(pixels->bytes)};
    pixels->bytes.resize(m_depthScratch.size() * sizeof(float));
    std::memcpy(pixels->bytes.data(), m_depthScratch.data(), pixels->bytes.size());
    m_frame->depth = std::move(pixels);
  }
  image = ArCpuImage(m_frame->depth);
  return true;
}

// Needs a room but no frame, so it can answer before the session has started.
bool ArSystem::cameraIntrinsics(sim::CameraIntrinsics& intrinsics) const {
  if (!m_room) return false;
  intrinsics = m_room->cameraIntrinsics();
  return true;
}

std::optional<sim::Ray> ArSystem::sessionRayThroughScreenPoint(engine::Vec2 screenPoint) const {
  if (!m_room || !m_frame) return std::nullopt;
  // The AR camera's own projection, which matches what the screen shows.
  const render::DisplayMapping mapping = displayMapping();
  // Uses the tracked pose, not the camera object's transform, with the same turn to the screen's
  // axes as moveCamera; the two must stay alike or hits drift from what is displayed.
  const render::CameraView arCamera{m_trackedCamera.position,
                                    m_trackedCamera.rotation * mapping.sensorRotation().inverse(),
                                    mapping.displayIntrinsics(sim::renderIntrinsics(m_room->cameraIntrinsics()))};
  const render::Ray ray = arCamera.pixelToRay(screenPoint);
  return sim::Ray{ray.origin, ray.direction};
}

}  // namespace ar
