// Tracking status, the AR camera, the session origin and feature points.
#include <gtest/gtest.h>

#include "ArTestSupport.h"

namespace {

using artest::ArTest;
using artest::kScale;
using engine::Quat;
using engine::Vec3;
using sim::Pose;

struct Status {
  ar::ArSessionState state;
  ar::ArTrackingMode mode;
  ar::ArNotTrackingReason reason;
  friend bool operator==(const Status&, const Status&) = default;
};
const Status kTracking{ar::ArSessionState::SessionTracking, ar::ArTrackingMode::PositionAndRotation,
                       ar::ArNotTrackingReason::None};

Status statusOf(const ar::ArSession& s) { return {s.state(), s.currentTrackingMode(), s.notTrackingReason()}; }

std::string text(const Status& s) {
  return std::string(ar::nameOf(s.state)) + "/" + std::string(ar::nameOf(s.mode)) + "/" +
         std::string(ar::nameOf(s.reason));
}

TEST_F(ArTest, TrackingStartsAfterAFewGoodFramesAndTheCameraFollowsThePhone) {
  rt.step(artest::kFrame);
  EXPECT_EQ(text(statusOf(*session)), "SessionInitializing/None/Initializing");
  run(0.5f);
  EXPECT_EQ(text(statusOf(*session)), text(kTracking));
  // The AR camera stands where the phone is, in centimetres; in portrait its up is the screen's.
  simtest::expectNear(cameraObject->transform().position(), worldOf(kPhoneStart), 1e-3f);
  const Pose sensor = room->cameraPose();
  simtest::expectNear(cameraObject->transform().forward(), sensor.forward(), 1e-4f);
  EXPECT_GT(cameraObject->transform().up().y, 0.5f);
  EXPECT_EQ(origin->scale(), kScale);
}

TEST_F(ArTest, FastMotionLosesPositionTrackingUntilThePhoneIsSteadyAgain) {
  run(0.5f);
  const Vec3 before = cameraObject->transform().position();
  // Half a metre in a tenth of a second.
  const Pose from = room->cameraPose();
  const Pose to{from.position + Vec3{0.5f, 0, 0}, from.rotation};
  const double t = room->time();
  room->phone().followPath(sim::PhonePath({{t, from}, {t + 0.1, to}}));
  run(0.1f);
  EXPECT_EQ(text(statusOf(*session)), "SessionInitializing/RotationOnly/ExcessiveMotion");
  {
    SCOPED_TRACE("the position stands still");
    simtest::expectNear(cameraObject->transform().position(), before, 1e-3f);
  }
  run(0.6f);
  EXPECT_EQ(text(statusOf(*session)), text(kTracking));
  {
    SCOPED_TRACE("and catches up");
    simtest::expectNear(cameraObject->transform().position(), before + Vec3{50, 0, 0}, 1e-2f);
  }
}

TEST_F(ArTest, AnUntexturedViewLosesTrackingUntilTextureIsBackInView) {
  run(0.5f);
  // Close to the plain north wall, looking straight at it.
  room->phone().setPose(sim::lookAt({0, 1.2f, 1.5f}, {0, 1.2f, 3}));
  run(0.3f);
  EXPECT_EQ(text(statusOf(*session)), "SessionInitializing/RotationOnly/InsufficientFeatures");
  room->phone().setPose(sim::lookAt({0, 1.2f, 1.0f}, {0, 0, 1.5f}));
  run(0.5f);
  EXPECT_EQ(text(statusOf(*session)), text(kTracking));
}

class DimRoom : public ArTest {
 public:
  static sim::RoomDescription dim() {
    auto r = simtest::bareRoom();
    r.light.intensity = 0.1f;
    r.light.ambient = 0.05f;
    return r;
  }
  DimRoom() : ArTest(dim()) {}
};

TEST_F(DimRoom, TooLittleLightNeverTracks) {
  run(1.0f);
  EXPECT_EQ(text(statusOf(*session)), "SessionInitializing/None/InsufficientLight");
  EXPECT_TRUE(planes->trackables().empty());
}

TEST_F(ArTest, MakeContentAppearAtMovesTheOriginNotTheContent) {
  run(0.5f);
  for (bool underTheOrigin : {false, true}) {
    SCOPED_TRACE(underTheOrigin ? "content under the origin" : "content elsewhere");
    engine::SceneObject& content = rt.createObject("Content", underTheOrigin ? originObject : nullptr);
    content.transform().setPosition({10, 0, 20});
    content.transform().setRotation(Quat::angleAxis(30, Vec3::up()));
    const Vec3 cameraLocal = cameraObject->transform().localPosition();
    // A pose on the floor as the session sees it now.
    const Pose wanted{worldOf({0.3f, 0, 0.4f}), Quat::angleAxis(75, Vec3::up())};
    const Pose wantedInSession = origin->worldToSession(wanted);
    origin->MakeContentAppearAt(content.transform(), wanted.position, wanted.rotation);
    // What the session saw at the wanted pose is now where the content stands, turned as it is.
    const Pose nowAt = origin->sessionToWorld(wantedInSession);
    simtest::expectNear(nowAt.position, {10, 0, 20}, 1e-3f);
    EXPECT_LT(engine::angleBetween(nowAt.rotation, Quat::angleAxis(30, Vec3::up())), 0.01f);
    simtest::expectNear(content.transform().position(), {10, 0, 20}, 1e-3f);
    EXPECT_LT(engine::angleBetween(content.transform().rotation(), Quat::angleAxis(30, Vec3::up())), 0.01f);
    simtest::expectNear(cameraObject->transform().localPosition(), cameraLocal, 1e-5f);  // moved with the origin
    EXPECT_EQ(origin->scale(), kScale);
    // The AR update keeps the camera in the moved origin's frame: the phone is where the session began.
    run(0.2f);
    simtest::expectNear(cameraObject->transform().position(), origin->sessionToWorld({}).position, 1e-2f);
    content.destroy();
  }
}

TEST_F(ArTest, FeaturePointsLieOnTexturedSurfacesInView) {
  run(0.5f);
  ASSERT_EQ(pointClouds->trackables().size(), 1u);
  const ar::ArPointCloud& cloud = *pointClouds->trackables()[0];
  EXPECT_EQ(cloud.object().parent(), originObject);
  ASSERT_GT(cloud.positions().size(), 25u);
  EXPECT_EQ(cloud.identifiers().size(), cloud.positions().size());
  EXPECT_EQ(cloud.confidenceValues().size(), cloud.positions().size());
  const Pose camera = room->cameraPose();
  for (const Vec3& p : cloud.positions()) {
    const Vec3 world = cloud.object().transform().transformPoint(p);
    EXPECT_NEAR(world.y, worldOf({0, 0, 0}).y, 0.01f) << "on the wooden floor, the only textured surface";
    const auto pixel = room->cameraIntrinsics().project(camera.inverseApply(p + kPhoneStart));
    ASSERT_TRUE(pixel);
    EXPECT_TRUE(room->cameraIntrinsics().inImage(*pixel));
  }
  // Switched off, the cloud stays as it was.
  const auto kept = cloud.positions();
  pointClouds->setEnabled(false);
  room->phone().setPose(sim::lookAt(kPhoneStart, {0.8f, 0, 0.8f}));
  run(0.3f);
  EXPECT_EQ(cloud.positions(), kept);
}

}  // namespace
