#pragma once
// A runtime with the AR components over a small steady room: the session origin (scale 100: one
// world unit is a centimetre) with the AR camera, the plane, raycast and point-cloud managers,
// and the camera and occlusion managers, on a 1080 × 2340 portrait screen.
#include <gtest/gtest.h>

#include <vector>

#include "SimTestSupport.h"
#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

namespace artest {

using engine::Vec2;
using engine::Vec3;
using sim::Pose;

inline constexpr float kFrame = 1.0f / 60.0f;  // game frames run faster than the camera
inline constexpr float kScale = 100;

class ArTest : public ::testing::Test {
 public:
  explicit ArTest(sim::RoomDescription description = simtest::bareRoom()) {
    physics::registerComponents();
    ar::registerComponents();
    rt.screen().width = 1080;
    rt.screen().height = 2340;
    rt.screen().orientation = engine::ScreenOrientation::Portrait;
    room = simtest::steadyRoom(std::move(description));
    // The phone starts at the south side, 1.2 m up, looking along +Z at the floor.
    room->phone().setPose(sim::lookAt(kPhoneStart, {0, 0, 0.2f}));

    originObject = &rt.createObject("AR Session Origin");
    originObject->transform().setLocalScale({kScale, kScale, kScale});
    origin = &originObject->addComponent<ar::ArSessionOrigin>();
    cameraObject = &rt.createObject("AR Camera", originObject);
    origin->camera = cameraObject;
    cameraManager = &cameraObject->addComponent<ar::ArCameraManager>();
    occlusion = &cameraObject->addComponent<ar::ArOcclusionManager>();
    planes = &originObject->addComponent<ar::ArPlaneManager>();
    planes->planePrefab = engine::TemplateRef{&rt.templateNamed("ArPlane")};
    raycaster = &originObject->addComponent<ar::ArRaycastManager>();
    pointClouds = &originObject->addComponent<ar::ArPointCloudManager>();
    session = &rt.createObject("AR Session").addComponent<ar::ArSession>();
    ar::attachRoom(rt, *room);
    planesChanged = planes->planesChanged.add([this](const ar::ArPlanesChangedEventArgs& e) {
      Report r;
      for (auto* p : e.added) r.added.push_back(p->trackableId());
      for (auto* p : e.updated) r.updated.push_back(p->trackableId());
      for (auto* p : e.removed) r.removed.push_back(p->trackableId());
      reports.push_back(r);
    });
  }

  // Runs game frames until `seconds` of game time have passed.
  void run(float seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) rt.step(kFrame);
  }

  // Where a room point shows up in the world: session space starts at the phone's first pose,
  // which faces +Z, and the origin scales it by 100.
  static Vec3 worldOf(Vec3 roomPoint) { return (roomPoint - kPhoneStart) * kScale; }

  struct Report {
    std::vector<ar::TrackableId> added, updated, removed;
  };

  static constexpr Vec3 kPhoneStart{0, 1.2f, -1.0f};

  engine::Runtime rt{engine::RuntimeOptions{.assetsDir = WRECKROOM_ASSETS_DIR}};
  std::unique_ptr<sim::Room> room;
  engine::SceneObject* originObject = nullptr;
  engine::SceneObject* cameraObject = nullptr;
  ar::ArSessionOrigin* origin = nullptr;
  ar::ArSession* session = nullptr;
  ar::ArPlaneManager* planes = nullptr;
  ar::ArRaycastManager* raycaster = nullptr;
  ar::ArPointCloudManager* pointClouds = nullptr;
  ar::ArCameraManager* cameraManager = nullptr;
  ar::ArOcclusionManager* occlusion = nullptr;
  std::vector<Report> reports;
  engine::Subscription planesChanged;
};

}  // namespace artest
