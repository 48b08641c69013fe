// The render components written back to scene data: what was read is written again without its
// defaults, and reads back to equal components.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneData.h"
#include "platform/render/Render.h"

namespace {

using engine::Json;

class RenderData : public ::testing::Test {
 protected:
  // The member rt is built before this body runs, but no scene data is read until a test starts,
  // so the component types are registered in time for it.
  RenderData() { render::registerComponents(); }

  static engine::RuntimeOptions options() { return {.assetsDir = "/assets"}; }
  // The order here fixes the indexes used on the written data: Cam is 0, Toy 1 and Ball 2.
  static std::vector<engine::SceneObject*> roots(const engine::Runtime& rt) {
    return {rt.find("Cam"), rt.find("Toy"), rt.find("Ball")};
  }

  engine::Runtime rt{options()};
};

TEST_F(RenderData, CamerasMeshesAndMaterialsWriteBackToDataThatReadsTheSame) {
  rt.sceneData().buildFromText(R"([
    {"name": "Cam", "components": [{"type": "Camera", "nearClipPlane": 0.1,
      "intrinsics": {"fx": 500, "fy": 510, "cx": 330, "cy": 250, "width": 640, "height": 480}}]},
    {"name": "Toy", "components": [{"type": "MeshRenderer",
      "material": {"color": [1, 0, 0], "lit": false, "texture": "sprites/x.png"},
      "mesh": {"parts": [
        {"shape": "box", "size": [20, 10, 10], "position": [-15, 0, 0]},
        {"shape": "plane", "size": [3, 5], "rotation": {"euler": [0, 90, 0]}},
        {"shape": "polygon", "points": [[0, 0], [4, 0], [0, 3]], "height": 1, "scale": [1, 2, 1],
         "material": {"transparent": true, "tiling": [2, 3],
                      "texture": {"pattern": "wood", "seed": 4, "size": 64, "colors": [[0.5, 0.3, 0.1]]}}}]}}]},
    {"name": "Ball", "components": [{"type": "MeshRenderer", "mesh": {"shape": "sphere", "radius": 6, "segments": 12}},
                                    {"type": "Light", "intensity": 0.6}]}
  ])",
                               nullptr, "render scene");
  const Json written = rt.sceneData().write(roots(rt));
  EXPECT_EQ(written[0]["components"][0]["intrinsics"],
            Json::parse(R"({"fx": 500, "fy": 510, "cx": 330, "cy": 250, "width": 640, "height": 480})"));
  // The colour was read from three numbers and comes back with an alpha of 1, so the comparison is
  // against normalised data and not against the input text.
  EXPECT_EQ(written[1]["components"][0]["material"],
            Json::parse(R"({"color": [1, 0, 0, 1], "lit": false, "texture": "/assets/sprites/x.png"})"))
      << "resolved against the assets folder";
  EXPECT_EQ(written[1]["components"][0]["mesh"]["parts"][2]["material"]["texture"],
            Json::parse(R"({"pattern": "wood", "seed": 4, "size": 64, "colors": [[0.5, 0.3, 0.1, 1]]})"));
  EXPECT_EQ(written[2]["components"][0]["mesh"], Json::parse(R"({"shape": "sphere", "radius": 6, "segments": 12})"))
      << "one shape without a pose of its own is written as the shape";

  // A second runtime reads the written data, so the components it holds come from that data alone
  // and not from the first scene.
  engine::Runtime again(options());
  again.sceneData().build(written, nullptr, "written");
  for (const char* name : {"Toy", "Ball"}) {
    SCOPED_TRACE(name);
    const auto& original = *rt.find(name)->getComponent<render::MeshRenderer>();
    const auto& copy = *again.find(name)->getComponent<render::MeshRenderer>();
    EXPECT_EQ(copy.mesh, original.mesh);
    EXPECT_EQ(copy.material, original.material);
  }
  EXPECT_EQ(again.find("Cam")->getComponent<render::Camera>()->intrinsics,
            rt.find("Cam")->getComponent<render::Camera>()->intrinsics);
  // Writing the copy must give the same data again. This also takes in what the loop above does
  // not compare, such as the Light on Ball.
  EXPECT_EQ(again.sceneData().write(roots(again)), written);
}

TEST_F(RenderData, APictureMadeInCodeIsNotWrittenAsData) {
  engine::SceneObject& screen = rt.createObject("Screen");
  // The texture is handed over as a shared picture and not as a path or a pattern, the two forms
  // that the scene text above uses.
  screen.addComponent<render::MeshRenderer>().material.texture = std::make_shared<const render::Texture2D>(1, 1);
  engine::SceneObject* roots[] = {&screen};
  // The exception is caught by hand because its message has to be examined: it must name the
  // component and the field. ADD_FAILURE is reached if write returns normally.
  try {
    rt.sceneData().write(roots);
    ADD_FAILURE() << "written";
  } catch (const engine::EngineError& e) {
    EXPECT_NE(std::string(e.what()).find("MeshRenderer.material: a material with a picture made in code"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
