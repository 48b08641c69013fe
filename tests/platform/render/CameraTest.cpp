/*
 * Builds cameras from small JSON objects in a real runtime and checks the numbers and events they
 * give. The first two tests compare lens values, rays and screen points with results worked out by
 * hand. The last steps the runtime and follows the order in which cameras reach the pipeline's
 * handlers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/Render.h"

namespace {

using engine::Vec3;

class CameraComponent : public ::testing::Test {
 protected:
  // The runtime member already exists when this runs; what counts is that the component types are
  // registered before camera() builds from data.
  CameraComponent() { render::registerComponents(); }
  engine::Runtime rt{engine::RuntimeOptions{}};

  // Wraps the one object in an array, as buildFromData takes a list. The JSON must contain a
  // Camera, since the result is dereferenced unchecked.
  render::Camera& camera(const char* json) {
    auto objects = rt.buildFromData(engine::Json::array({engine::Json::parse(json)}), nullptr, "camera test");
    return *objects.at(0)->getComponent<render::Camera>();
  }
};

TEST_F(CameraComponent, IntrinsicsComeFromExplicitValuesALensOrTheFieldOfView) {
  auto& byFov = camera(R"({"name": "A", "components": [{"type": "Camera", "fieldOfView": 90}]})");
  // Half the height over tan(45°): 50 / 1 = 50, and the same for fx as pixels are square.
  const render::CameraIntrinsics a = byFov.intrinsicsFor(200, 100);
  EXPECT_NEAR(a.fy, 50, 1e-4f);
  EXPECT_NEAR(a.fx, 50, 1e-4f);
  EXPECT_EQ(a.cx, 100);

  auto& byLens = camera(R"({"name": "B", "components": [{"type": "Camera", "focalLength": 12, "sensorHeight": 24}]})");
  // Half the sensor over the focal length is 12 / 12 = 1, so the angle is 2 * 45 = 90 degrees.
  EXPECT_NEAR(byLens.intrinsicsFor(640, 480).verticalFovDegrees(), 90, 1e-3f);

  auto& explicitly = camera(R"({"name": "C", "components": [{"type": "Camera", "focalLength": 12,
      "intrinsics": {"fx": 500, "fy": 510, "cx": 330, "cy": 250, "width": 640, "height": 480}}]})");
  // Twice the stated 640 x 480, so each value doubles; the focal length of 12 is overruled.
  const render::CameraIntrinsics c = explicitly.intrinsicsFor(1280, 960);
  EXPECT_EQ(c, (render::CameraIntrinsics{1000, 1020, 660, 500, 1280, 960})) << "scaled to the picture drawn";
}

TEST_F(CameraComponent, ScreenPointsAndRaysUseTheScreenAndTheObjectsPose) {
  rt.screen().width = 1000;
  rt.screen().height = 2000;
  auto& cam = camera(R"({"name": "Cam", "position": [0, 100, 0], "rotation": {"euler": [90, 0, 0]},
                         "components": [{"type": "Camera", "fieldOfView": 90, "nearClipPlane": 2}]})");
  // Looking straight down; the screen's top edge towards +Z.
  const render::Ray centre = cam.screenPointToRay({500, 1000, 0});
  EXPECT_NEAR(centre.direction.y, -1, 1e-6f);
  EXPECT_NEAR(centre.origin.y, 98, 1e-4f) << "from the near plane";
  const render::Ray corner = cam.screenPointToRay({1000, 2000, 0});
  // Solves for y = 0 along the ray. From 100 up, half the view is 100 high and, at an aspect of
  // 0.5, 50 wide.
  const Vec3 hit = corner.at(-corner.origin.y / corner.direction.y);
  EXPECT_NEAR(hit.x, 50, 1e-3f);
  EXPECT_NEAR(hit.z, 100, 1e-3f);
  const Vec3 back = cam.worldToScreenPoint(hit);
  EXPECT_NEAR(back.x, 1000, 1e-2f);
  EXPECT_NEAR(back.y, 2000, 1e-2f);
  // Depth counts from the camera, not from the near plane.
  EXPECT_NEAR(back.z, 100, 1e-3f);
  const Vec3 again = cam.screenToWorldPoint(back);
  EXPECT_NEAR(again.x, hit.x, 1e-3f);
  EXPECT_NEAR(again.z, hit.z, 1e-3f);
}

TEST_F(CameraComponent, EachActiveCameraGetsItsBeginRenderingEventEveryStepInDepthOrder) {
  // Created before Main but with a greater depth, so creation order would fail the test.
  camera(R"({"name": "Late", "components": [{"type": "Camera", "depth": 5}]})");
  camera(R"({"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera", "depth": -1}]})");
  camera(R"({"name": "Off", "active": false, "components": [{"type": "Camera"}]})");
  EXPECT_EQ(render::Camera::main(rt)->object().name(), "Main");

  std::vector<std::string> seen;
  auto& pipeline = rt.system<render::RenderPipeline>();
  auto first = pipeline.beginCameraRendering().add([&](render::Camera& c) {
    seen.push_back(c.object().name());
    // A throwing handler must not keep the next one from running; the error is logged once per
    // step.
    if (c.object().name() == "Late") throw engine::EngineError("handler failed");
  });
  pipeline.beginCameraRendering().add([&](render::Camera& c) { seen.push_back("+" + c.object().name()); });
  int frames = 0;
  pipeline.setFrameSink([&] { ++frames; });
  rt.step(0.02f);
  rt.step(0.02f);
  const std::vector<std::string> once{"Main", "+Main", "Late", "+Late"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(seen, twice);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(rt.log().count("begin-camera-rendering handler: handler failed"), 2u);

  pipeline.beginCameraRendering().remove(first);
  rt.find("Main")->getComponent<render::Camera>()->setEnabled(false);
  seen.clear();
  rt.step(0.02f);
  EXPECT_EQ(seen, (std::vector<std::string>{"+Late"}));
  EXPECT_EQ(render::Camera::main(rt)->object().name(), "Late") << "no camera tagged main: the first one";
}

}  // namespace
