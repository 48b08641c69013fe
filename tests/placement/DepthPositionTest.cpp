// The world point and heading the depth picture gives for the screen centre, and the anchoring
// mode that switches environment depth off.
#include <cstring>

#include "RoomGameFixture.h"

namespace wreckroom::testing {
namespace {

// A session origin of scale 10 with the depth component and a camera 1 unit up looking along +Z,
// on the 1080 x 2340 screen.
class DepthPosition : public ::testing::Test {
 protected:
  // Members are initialised in declaration order before this body runs, so `rt` is ready to build
  // the scene here. `depth` can only be found once the scene exists.
  DepthPosition() {
    rt.sceneData().buildFromText(R"([
      {"name": "Origin", "scale": [10, 10, 10], "components": [
        {"type": "ArSessionOrigin"}, {"type": "ArOcclusionManager"}, {"type": "ARDepthEstimation", "ARCamera": "Camera"}]},
      {"name": "Camera", "position": [0, 1, 0], "components": [{"type": "Camera", "fieldOfView": 60}]}])",
                                 nullptr, "test scene");
    depth = rt.findObjectOfType<ARDepthEstimation>();
  }
  // A picture of `far` everywhere but `centre` at (x, y), rows counted from the bottom.
  void picture(int w, int h, int x, int y, float centre, float far = 9) {
    // RFloat holds one 4-byte float per pixel, which is why the offsets below are multiplied by 4.
    DepthPicture p(w, h, ar::ArTextureFormat::RFloat);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const float v = i == x && j == y ? centre : far;
        // Rows are packed without padding. In a picture 160 wide, pixel (80, 45) is number 45 *
        // 160 + 80 = 7280 and starts at byte 29120.
        std::memcpy(p.pixels.data() +
                        (static_cast<std::size_t>(j) * static_cast<std::size_t>(w) + static_cast<std::size_t>(i)) * 4,
                    &v, 4);
      }
    depth->depthTexture = std::move(p);
  }

  // Must stay above `rt`, which is a reference into this object.
  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  engine::Runtime& rt = game.rt;
  ARDepthEstimation* depth = nullptr;
};

TEST_F(DepthPosition, TheCentrePixelAtTheOriginsScaleGivesThePointAheadThroughTheScreenCentre) {
  struct Row {
    int width, height;
  };
  // Halving the even and the odd size in whole numbers gives the same centre, (80, 45). Every
  // other pixel reads 9, so a neighbour picked by mistake would land far from the expected point.
  for (const Row& r : {Row{160, 90}, Row{161, 91}}) {
    SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
    picture(r.width, r.height, 80, 45, 1.5f);
    depth->hasDepthImageBeenUpdated = true;
    engine::Vec3 p;
    EXPECT_TRUE(depth->Calculated3DDepthPositionOfScreenCenter(p));
    // A depth of 1.5 at origin scale 10 is 15 units along +Z from the camera at (0, 1, 0).
    expectNear(p, {0, 1, 15}, 1e-4f);
    depth->hasDepthImageBeenUpdated = false;
    EXPECT_FALSE(depth->Calculated3DDepthPositionOfScreenCenter(p)) << "the flag is what it returns";
  }
}

TEST_F(DepthPosition, TheHeadingFacesFromTheCameraAndNeedsMoreThanOneUnitOfHorizontalDistance) {
  // At scale 1 the depths in the rows are world units, so they can be compared directly with the
  // one-unit limit.
  depth->ARSessionOrigin->transform().setLocalScale({1, 1, 1});
  depth->hasDepthImageBeenUpdated = true;
  struct Row {
    float depth;
    bool found;
  };
  // The limit itself is excluded: exactly 1 is refused and 1.01 is accepted.
  for (const Row& r : {Row{1.0f, false}, Row{1.01f, true}, Row{0.5f, false}}) {
    picture(160, 90, 80, 45, r.depth);
    // Starts as something other than the identity, so the check below shows that the heading was
    // written even when the call returns false.
    engine::Quat facing{0.3f, 0.3f, 0.3f, 0.3f};
    EXPECT_EQ(depth->Calculated3DDepthOrientation(facing), r.found) << r.depth;
    EXPECT_LT(engine::angleBetween(facing, engine::Quat::identity()), 0.01f) << "written either way: along +Z";
  }
  // A yaw of 90 degrees turns the view to +X. The depth of 2 is past the limit, so the heading
  // must follow the camera and not stay on +Z.
  depth->ARCamera->transform().setRotation(engine::Quat::euler(0, 90, 0));
  picture(160, 90, 80, 45, 2);
  engine::Quat facing;
  EXPECT_TRUE(depth->Calculated3DDepthOrientation(facing));
  EXPECT_LT(engine::angleBetween(facing, engine::Quat::euler(0, 90, 0)), 0.01f);
}

// In the game scene, with the room's depth.
TEST_F(RoomGame, AnchoringModeStopsTheDepthUpdatesAndKeepsTheLastPictureUntilSwitchedOffAgain) {
  openMainMenu();
  tap("BTN_Play");
  steps(3);
  auto& depth = on<ARDepthEstimation>("AR Session Origin");
  ASSERT_TRUE(depth.hasDepthImageBeenUpdated);
  ASSERT_TRUE(depth.depthTexture);
  EXPECT_EQ(depth.depthTexture->width, 160);
  EXPECT_EQ(depth.depthTexture->height, 90);
  // Kept as a plain number, because the texture it comes from may be replaced by later frames.
  const float atCentre = depth.depthTexture->redAt(80, 45);
  // The centre pixel lies on the view axis, so its depth equals the straight distance: from
  // kPhoneStart to (0, 0, 0.2) that is sqrt(1.2² + 1.2²), about 1.70 m.
  EXPECT_NEAR(atCentre, (aimPoint() - room->cameraPose().position).length(), 0.02f) << "metres along the view";

  depth.toggleAnchoringMode();
  // This floor point is about 2.56 m from the phone, so a picture that was still updating would
  // show a clearly different centre value.
  lookAt({0.5f, 0, 1.2f});
  steps(3);
  EXPECT_FALSE(on<ar::ArOcclusionManager>("AR Session Origin").enabled());
  EXPECT_TRUE(depth.hasDepthImageBeenUpdated) << "kept from the last frame with depth";
  EXPECT_EQ(depth.depthTexture->redAt(80, 45), atCentre) << "the picture is not updated";

  depth.toggleAnchoringMode();
  step();
  EXPECT_TRUE(on<ar::ArOcclusionManager>("AR Session Origin").enabled());
  EXPECT_NE(depth.depthTexture->redAt(80, 45), atCentre);
}

}  // namespace
}  // namespace wreckroom::testing
