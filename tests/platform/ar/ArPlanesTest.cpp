// Plane detection and raycasts against planes, through the AR components over a room.
#include <gtest/gtest.h>

#include <cmath>

#include "ArTestSupport.h"
#include "platform/render/DisplayMapping.h"

namespace {

using artest::ArTest;
using artest::kScale;
using engine::Vec2;
using engine::Vec3;
using sim::Pose;

float area(const ar::ArPlane& p) { return p.size().x * p.size().y; }

TEST_F(ArTest, PlanesAppearAndGrowAsTheViewSweepsTheFloor) {
  sim::PhonePath sweep;
  sweep.then(0, sim::lookAt(kPhoneStart, {-0.8f, 0, 0.2f})).then(4, sim::lookAt(kPhoneStart, {0.8f, 0, 0.2f}));
  room->phone().followPath(sweep);
  std::vector<float> areas;
  auto watch = planes->planesChanged.add([&](const ar::ArPlanesChangedEventArgs& e) {
    for (auto* p : e.added) areas.push_back(area(*p));
    for (auto* p : e.updated) areas.push_back(area(*p));
  });
  run(4.5f);
  ASSERT_FALSE(reports.empty());
  ASSERT_EQ(reports.front().added.size(), 1u) << "the floor, first seen";
  const ar::TrackableId floor = reports.front().added[0];
  for (std::size_t i = 1; i < reports.size(); ++i) {
    EXPECT_TRUE(reports[i].added.empty());
    EXPECT_TRUE(reports[i].removed.empty());
    EXPECT_EQ(reports[i].updated, std::vector<ar::TrackableId>{floor});
  }
  EXPECT_GT(reports.size(), 5u) << "a few updates a second";
  for (std::size_t i = 1; i < areas.size(); ++i) EXPECT_GE(areas[i], areas[i - 1]);
  EXPECT_GT(areas.back(), 1.5f * areas.front());

  ASSERT_EQ(planes->trackables().size(), 1u);
  ar::ArPlane& plane = *planes->trackables()[0];
  EXPECT_EQ(plane.trackableId(), floor);
  EXPECT_EQ(plane.object().parent(), originObject);
  EXPECT_NEAR(plane.center().y, worldOf({0, 0, 0}).y, 0.01f) << "on the floor";
  simtest::expectNear(plane.normal(), {0, 1, 0}, 1e-4f);
  // The plane's object comes from the template: the engine's physics rays find it on layer 21.
  EXPECT_EQ(plane.object().layer(), 21);
  physics::RaycastHit hit;
  ASSERT_TRUE(physics::raycast(rt, plane.center() + Vec3{0, 50, 0}, {0, -1, 0}, hit,
                               std::numeric_limits<float>::infinity(), 1 << 21));
  EXPECT_EQ(hit.object, &plane.object());
  EXPECT_NEAR(hit.point.y, plane.center().y, 0.01f);
  watch.release();
}

TEST_F(ArTest, RaycastsHitPlanesInsideTheirBoundaryOnly) {
  run(1.0f);
  ASSERT_EQ(planes->trackables().size(), 1u);
  const ar::ArPlane& plane = *planes->trackables()[0];
  // Detection off, the phone turned toward floor not seen yet: some of the view is outside.
  planes->setEnabled(false);
  room->phone().setPose(sim::lookAt(kPhoneStart, {0.9f, 0, 1.2f}));
  run(0.5f);
  const Pose camera = room->cameraPose();
  const auto& intrinsics = room->cameraIntrinsics();
  // The phone's screen in portrait (the picture shown 1755 x 2340) and turned to landscape
  // (2340 x 1755): the ray through a screen point is the real camera's ray through the camera
  // pixel shown under it.
  struct Screen {
    int width, height;
    engine::ScreenOrientation orientation;
  };
  for (const Screen screen : {Screen{1080, 2340, engine::ScreenOrientation::Portrait},
                              Screen{2340, 1080, engine::ScreenOrientation::LandscapeRight}}) {
    SCOPED_TRACE(screen.width);
    rt.screen().width = screen.width;
    rt.screen().height = screen.height;
    rt.screen().orientation = screen.orientation;
    const render::DisplayMapping shown(intrinsics.width, intrinsics.height, screen.width, screen.height,
                                       screen.orientation);
    std::vector<ar::ArRaycastHit> hits;
    int inside = 0, outside = 0;
    for (float sx = 40; sx < static_cast<float>(screen.width); sx += static_cast<float>(screen.width) / 9)
      for (float sy = 60; sy < static_cast<float>(screen.height); sy += static_cast<float>(screen.height) / 15) {
        // Where the real camera's ray through the camera pixel under that screen point meets the floor
        // (the mapping's camera pixels count up from the picture's bottom, the sensor's from its top).
        const Vec2 under = shown.screenToCamera({sx, sy});
        const Vec3 dir =
            camera.applyToDirection(intrinsics.unproject({under.x, static_cast<float>(intrinsics.height) - under.y}));
        if (dir.y >= 0) continue;
        const Vec3 floorPoint = camera.position + dir * (-camera.position.y / dir.y);
        const Vec3 expected = worldOf(floorPoint);
        const Vec3 local = plane.transform().inverseTransformPoint(expected);
        const bool inBoundary = plane.containsPoint({local.x, local.z});
        SCOPED_TRACE(std::to_string(sx) + ", " + std::to_string(sy));
        ASSERT_EQ(raycaster->raycast({sx, sy}, hits), inBoundary);
        if (!inBoundary) {
          ++outside;
          EXPECT_TRUE(hits.empty());
          continue;
        }
        ++inside;
        ASSERT_EQ(hits.size(), 1u);
        const ar::ArRaycastHit& h = hits[0];
        simtest::expectNear(h.pose.position, expected, 0.1f);  // a millimetre in centimetre units
        simtest::expectNear(h.pose.up(), {0, 1, 0}, 1e-4f);
        const Vec3 cameraWorld = cameraObject->transform().position();
        EXPECT_NEAR(h.pose.forward().y, 0, 1e-4f);
        EXPECT_GT(dot(h.pose.forward(), h.pose.position - cameraWorld), 0) << "facing away from the viewer";
        EXPECT_NEAR(h.distance, distance(cameraWorld, h.pose.position), 0.05f);
        EXPECT_EQ(h.trackableId, plane.trackableId());
        EXPECT_EQ(h.plane.getOrNull(), &plane);
      }
    EXPECT_GT(inside, 10);
    EXPECT_GT(outside, 10);
  }
}

TEST_F(ArTest, ThePlaneUnderTheScreenCentreIsWhereThePhoneLooks) {
  run(1.0f);
  std::vector<ar::ArRaycastHit> hits;
  ASSERT_TRUE(raycaster->raycast({540, 1170}, hits));
  // The phone looks at (0, 0, 0.2) from kPhoneStart.
  simtest::expectNear(hits[0].pose.position, worldOf({0, 0, 0.2f}), 0.1f);
}

TEST_F(ArTest, PlanesSeenApartMergeWhenTheGapBetweenThemIsSeen) {
  const Pose left = sim::lookAt({-1.2f, 1.2f, 0.2f}, {-1.2f, 0, 0.5f});
  const Pose right = sim::lookAt({1.2f, 1.2f, 0.2f}, {1.2f, 0, 0.5f});
  const Pose middle = sim::lookAt({0, 1.2f, 0.2f}, {0, 0, 0.5f});
  room->phone().setPose(left);
  run(1.0f);
  ASSERT_EQ(planes->trackables().size(), 1u);
  const ar::TrackableId first = planes->trackables()[0]->trackableId();

  // Across to the right with detection off: the floor between stays unseen.
  planes->setEnabled(false);
  const double t = room->time();
  room->phone().followPath(sim::PhonePath({{t, left}, {t + 2, right}}));
  run(2.2f);
  EXPECT_EQ(planes->trackables().size(), 1u) << "nothing found while detection is off";
  planes->setEnabled(true);
  run(1.0f);
  ASSERT_EQ(planes->trackables().size(), 2u);
  const ar::TrackableId second = planes->trackables()[1]->trackableId();
  engine::Ref<ar::ArPlane> secondPlane = planes->getPlane(second);

  // Back to the middle with detection on: the two become one, the older one.
  reports.clear();
  const double t2 = room->time();
  room->phone().followPath(sim::PhonePath({{t2, right}, {t2 + 2, middle}}));
  run(2.5f);
  ASSERT_EQ(planes->trackables().size(), 1u);
  EXPECT_EQ(planes->trackables()[0]->trackableId(), first);
  int merges = 0;
  for (const auto& r : reports)
    if (!r.removed.empty()) {
      ++merges;
      EXPECT_EQ(r.removed, std::vector<ar::TrackableId>{second});
      EXPECT_EQ(r.updated, std::vector<ar::TrackableId>{first});
    }
  EXPECT_EQ(merges, 1);
  EXPECT_FALSE(secondPlane) << "the merged plane's object is gone";
}

TEST_F(ArTest, AResetForgetsThePlanesAndTrackingStartsOver) {
  run(1.0f);
  ASSERT_EQ(planes->trackables().size(), 1u);
  const ar::TrackableId old = planes->trackables()[0]->trackableId();
  ASSERT_EQ(pointClouds->trackables().size(), 1u);
  engine::Ref<ar::ArPointCloud> oldCloud = pointClouds->trackables()[0];
  reports.clear();
  session->reset();
  rt.step(artest::kFrame);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].removed, std::vector<ar::TrackableId>{old});
  EXPECT_TRUE(planes->trackables().empty());
  EXPECT_FALSE(oldCloud);
  EXPECT_EQ(session->state(), ar::ArSessionState::SessionInitializing);
  EXPECT_EQ(session->notTrackingReason(), ar::ArNotTrackingReason::Initializing);
  std::vector<ar::ArRaycastHit> hits;
  EXPECT_FALSE(raycaster->raycast({540, 1170}, hits));
  run(1.0f);
  ASSERT_EQ(planes->trackables().size(), 1u) << "found again";
  EXPECT_NE(planes->trackables()[0]->trackableId(), old);
}

}  // namespace

namespace {

class LivingRoom : public ArTest {
 public:
  LivingRoom() : ArTest(sim::loadRoom(sim::roomFile(WRECKROOM_ASSETS_DIR, "living_room"))) {}
};

TEST_F(LivingRoom, AFurnitureTopHoldsAPlaneOfItsOwnAboveTheFloor) {
  // Looking at the coffee table (top 0.42 m high at (0.2, 0.25)) with floor on both sides of it;
  // the sofa's seat behind it is as high.
  const Vec3 phone{0.2f, 1.4f, -1.4f};
  room->phone().setPose(sim::lookAt(phone, {0.2f, 0.42f, 0.25f}));
  run(1.5f);
  const float floorY = (0 - phone.y) * kScale, tableY = (0.42f - phone.y) * kScale;
  int floors = 0, tables = 0;
  const Vec3 tableCentre = (Vec3{0.2f, 0.42f, 0.25f} - phone) * kScale;  // the phone faces +Z
  for (const ar::ArPlane* p : planes->trackables()) {
    if (std::fabs(p->center().y - floorY) < 0.1f) ++floors;
    if (distance(p->center(), tableCentre) < 10) {
      ++tables;
      EXPECT_NEAR(p->size().x, 1.1f, 0.1f) << "the whole top";
    }
  }
  EXPECT_EQ(tables, 1);
  EXPECT_GE(floors, 1);
  // Through the table top: the table first, then the floor plane under it.
  std::vector<ar::ArRaycastHit> hits;
  ASSERT_TRUE(raycaster->raycast({540, 1170}, hits));
  ASSERT_GE(hits.size(), 2u);
  EXPECT_NEAR(hits[0].pose.position.y, tableY, 0.1f);
  EXPECT_NEAR(hits[1].pose.position.y, floorY, 0.1f);
  EXPECT_LT(hits[0].distance, hits[1].distance);
}

}  // namespace
