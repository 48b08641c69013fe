// Billboards: facing away from the main camera or a start zone, with all angles or only one.
#include <string>

#include "SceneryFixture.h"

namespace wreckroom::testing {
namespace {

using Facing = Scenery;

// Each case builds a fresh Board, runs one frame and compares its forward axis with the direction
// from the target to the Board; the camera is shared by all cases.
TEST_F(Facing, EachModeKeepsItsAnglesOfTheTurnAwayFromTheTarget) {
  build(R"([{"name": "Camera", "tag": "MainCamera", "position": [30, 120, -80], "components": [{"type": "Camera"}]}])");
  struct Case {
    const char* component;
    const char* mode;
    engine::Vec3 target;
  };
  const Case cases[] = {
      {"LookAtCameraALL", "ALL", {30, 120, -80}},     {"LookAtCameraALL", "LEFT_RIGHT", {30, 120, -80}},
      {"LookAtCameraALL", "UP_DOWN", {30, 120, -80}}, {"LookAtStartpositionALL", "LEFT_RIGHT", {-40, 0, 60}},
      {"LookAtCamera", nullptr, {30, 120, -80}},
  };
  const engine::Vec3 self{5, 10, 15};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.component) + " " + (c.mode ? c.mode : ""));
    // The brace stays open so that optional fields can be appended; the text passed to build
    // closes it.
    std::string component = R"({"type": ")" + std::string(c.component) + "\"";
    if (c.mode) component += R"(, "myDirectionLook": ")" + std::string(c.mode) + "\"";
    if (std::string(c.component) == "LookAtStartpositionALL") component += R"(, "startPosition": "Zone")";
    // Board comes first because build returns the first object. Zone is built in every case, as
    // the end of the loop destroys it by name.
    engine::SceneObject& o = build(R"([{"name": "Board", "position": [5, 10, 15], "components": [)" + component +
                                   R"(}]}, {"name": "Zone", "position": [-40, 0, 60]}])");
    rt.step(0.02f);
    // For Zone this is (45, 10, -45) before normalizing, which LEFT_RIGHT flattens to about
    // (0.707, 0, -0.707).
    const engine::Vec3 away = (self - c.target).normalized();
    const engine::Vec3 forward = o.transform().forward();
    const std::string mode = c.mode ? c.mode : "ALL";
    if (mode == "ALL") {
      expectNear(forward, away, 1e-4f);
    } else if (mode == "LEFT_RIGHT") {  // upright, turned about the vertical only
      expectNear(o.transform().up(), {0, 1, 0}, 1e-4f);
      expectNear(forward, engine::Vec3{away.x, 0, away.z}.normalized(), 1e-4f);
    } else {  // pitched only
      // Here away is about (-0.17, -0.75, 0.64): x must vanish while y keeps its full value.
      EXPECT_NEAR(forward.x, 0, 1e-4f);
      EXPECT_NEAR(forward.y, away.y, 1e-4f);
    }
    o.destroy();
    named("Zone").destroy();
    rt.step(0.02f);
  }
}

// The warnings are compared as a whole list, so one frame must give exactly one per component, in
// component order. TearDown looks at errors only, so they do not fail the test there.
TEST_F(Facing, WithoutACameraOrATargetItSaysSoAndStaysAsItIs) {
  engine::SceneObject& o = build(R"([{"name": "Board", "rotation": {"euler": [0, 30, 0]}, "components": [
      {"type": "LookAtCamera"}, {"type": "LookAtStartpositionALL"}]}])");
  rt.step(0.02f);
  EXPECT_NEAR(o.transform().eulerAngles().y, 30, 1e-3f);
  EXPECT_EQ(rt.log().lines(engine::LogKind::Warning),
            (std::vector<std::string>{"LookAtCamera on 'Board': no main camera to face",
                                      "LookAtStartpositionALL on 'Board': no startPosition to face"}));
}

}  // namespace
}  // namespace wreckroom::testing
