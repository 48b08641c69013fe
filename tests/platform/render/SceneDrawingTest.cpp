/*
 * Draws small scenes into an offscreen target through the shared renderer, reads the picture or
 * the depth back and compares it with values worked out separately. One camera at the origin,
 * looking along +Z, serves all the tests, so the middle of the picture shows what lies on that
 * axis. Lighting, blending and textures are set directly on a Scene3D; the last test builds its
 * scene from JSON through a runtime and collectScene instead.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "GlTestSupport.h"
#include "platform/engine/Engine.h"
#include "platform/render/Png.h"
#include "platform/render/Render.h"

namespace {

using engine::Color;
using engine::Vec3;
using render::MeshShape;
using rendertest::renderer;

using SceneDrawing = rendertest::GlTest;

// A camera at the origin looking along +Z, square picture, 60 degrees.
render::CameraView straightAhead(int size = 64) {
  return {{}, engine::Quat::identity(), render::CameraIntrinsics::fromVerticalFov(60, size, size), 1, 1000};
}

render::Color32 centrePixel(render::OffscreenTarget& target) {
  return rendertest::readBack(target).at(target.width() / 2, target.height() / 2);
}

TEST_F(SceneDrawing, LitSurfacesTakeAmbientPlusTheLightOnThemAndUnlitOnesTheirColour) {
  // A box face looking back at the camera (its normal -Z), coloured (0.8, 0.6, 0.4).
  const Color colour{0.8f, 0.6f, 0.4f, 1};
  // The factor is ambient 0.25 plus intensity 0.5 times the cosine between the face's normal and
  // the way back to the light. At 60 degrees that is 0.25 + 0.5 * 0.5 = 0.5, so red becomes 0.8 *
  // 0.5 * 255 = 102. From behind the cosine is negative and counts as 0, which leaves the ambient
  // part.
  const struct {
    const char* name;
    bool lit;
    Vec3 lightTravels;
    float shade;  // expected factor on the colour
  } cases[] = {
      {"unlit", false, {0, 0, 1}, 1.0f},
      {"light straight onto the face", true, {0, 0, 1}, 0.25f + 0.5f},
      {"light from behind", true, {0, 0, -1}, 0.25f},
      {"light at 60 degrees", true, {0, -std::sqrt(3.0f) / 2, 0.5f}, 0.25f + 0.5f * 0.5f},
  };
  render::OffscreenTarget target(64, 64, render::OffscreenTarget::Contents::Color);
  for (const auto& c : cases) {
    render::Scene3D scene;
    render::SurfaceMaterial m;
    m.color = colour;
    m.lit = c.lit;
    scene.items.push_back(rendertest::item(MeshShape::box({40, 40, 2}), {0, 0, 50}, m));
    scene.lighting = {c.lightTravels, {1, 1, 1, 1}, 0.5f, {0.25f, 0.25f, 0.25f, 1}};
    renderer().draw(target, straightAhead(), scene);
    const render::Color32 p = centrePixel(target);
    EXPECT_TRUE(rendertest::near(p, static_cast<int>(colour.r * c.shade * 255 + 0.5f),
                                 static_cast<int>(colour.g * c.shade * 255 + 0.5f),
                                 static_cast<int>(colour.b * c.shade * 255 + 0.5f), 2))
        << c.name << ": " << int(p.r) << " " << int(p.g) << " " << int(p.b);
  }
}

TEST_F(SceneDrawing, BlendedSurfacesGoOverOpaqueOnesFarthestFirstAndLeaveTheDepthAlone) {
  render::OffscreenTarget target(64, 64);
  const auto plane = [](float z, Color c) {
    render::SurfaceMaterial m = rendertest::unlit(c);
    return rendertest::item(MeshShape::box({30, 30, 0.5f}), {0, 0, z}, m);
  };
  render::Scene3D scene;
  // Listed nearest first: the renderer orders them.
  scene.items.push_back(plane(40, {0, 0, 1, 0.5f}));
  scene.items.push_back(plane(60, {0, 1, 0, 0.5f}));
  scene.items.push_back(plane(100, {1, 0, 0, 1}));
  renderer().draw(target, straightAhead(), scene);
  // Green halves the red 255 to (127.5, 127.5, 0), and blue halves that to (63.75, 63.75, 127.5).
  // Blending over red in the order of the list would give about (64, 128, 64).
  const render::Color32 p = centrePixel(target);
  // Red, then green over it, then blue over both.
  EXPECT_TRUE(rendertest::near(p, 64, 64, 128, 2)) << int(p.r) << " " << int(p.g) << " " << int(p.b);
  render::DepthImage depth;
  target.readDepth(depth);
  // The front face of a box 0.5 deep centred at 100 lies at 99.75. Had a blended box written its
  // depth, 39.75 or 59.75 would be read.
  EXPECT_NEAR(depth.at(32, 32), 100 - 0.25f, 0.01f) << "the opaque surface's distance";

  // A blended surface behind an opaque one is hidden.
  scene.items = {plane(30, {1, 0, 0, 1}), plane(60, {0, 0, 1, 0.5f})};
  renderer().draw(target, straightAhead(), scene);
  EXPECT_TRUE(rendertest::near(centrePixel(target), 255, 0, 0));
}

TEST_F(SceneDrawing, TexturesComeFromPatternsFilesAndPicturesAndRepeat) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("wr_tex_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  render::Texture2D file(1, 1, render::TextureFormat::RGB24);
  // These bytes are saved without an apply, so the green drawn from the file below shows that
  // savePng works from the image's own bytes.
  file.rawTextureData()[0] = 10, file.rawTextureData()[1] = 200, file.rawTextureData()[2] = 30;
  render::savePng(file, dir / "green.png");
  auto picture = std::make_shared<render::Texture2D>(1, 1);
  picture->rawTextureData()[2] = 250, picture->rawTextureData()[3] = 255;
  picture->apply();

  render::OffscreenTarget target(64, 64, render::OffscreenTarget::Contents::Color);
  const auto drawWith = [&](render::TextureSource texture, engine::Vec2 tiling = {1, 1}) {
    render::SurfaceMaterial m = rendertest::unlit({1, 1, 1, 1});
    m.texture = std::move(texture);
    m.tiling = tiling;
    render::Scene3D scene;
    // The front face lies at 51.5, where the camera sees 51.5 * tan(30) = 29.7 units each way. The
    // box reaches 30, so it fills the picture and the middle row crosses nearly the whole texture.
    scene.items.push_back(rendertest::item(MeshShape::box({60, 60, 1}), {0, 0, 52}, m));
    renderer().draw(target, straightAhead(), scene);
    return rendertest::readBack(target);
  };
  EXPECT_TRUE(rendertest::near(drawWith(dir / "green.png").at(32, 32), 10, 200, 30));
  EXPECT_TRUE(rendertest::near(drawWith(picture).at(32, 32), 0, 0, 250));
  picture->rawTextureData()[0] = 250;
  picture->apply();
  EXPECT_TRUE(rendertest::near(drawWith(picture).at(32, 32), 250, 0, 250)) << "a picture is drawn as last applied";

  // A checker of 8 squares a side: tiled twice, twice as many colour changes along a row.
  const render::ProceduralTexture checker{render::TexturePattern::Checker, 0, 64, {{1, 1, 1, 1}, {0, 0, 0, 1}}};
  const auto changesAlongTheMiddleRow = [](const rendertest::Picture& p) {
    int changes = 0;
    // Adds 1 where neighbouring pixels lie on different sides of 128, so a soft edge between two
    // squares counts once.
    for (int x = 1; x < p.width; ++x) changes += (p.at(x, 32).r > 128) != (p.at(x - 1, 32).r > 128);
    return changes;
  };
  const int once = changesAlongTheMiddleRow(drawWith(checker));
  EXPECT_GE(once, 6);
  // Eight squares have 7 borders along a row and sixteen have 15, so the doubled count of 14 needs
  // the tolerance.
  EXPECT_NEAR(changesAlongTheMiddleRow(drawWith(checker, {2, 2})), 2 * once, 2);

  EXPECT_THROW(drawWith(dir / "missing.png"), engine::EngineError);
  // The first draw reports the file that cannot be read; the second, with the same path, does not
  // throw and shows the plain white of the material.
  EXPECT_TRUE(rendertest::near(drawWith(dir / "missing.png").at(32, 32), 255, 255, 255)) << "then drawn plain";
  std::filesystem::remove_all(dir);
}

TEST_F(SceneDrawing, MeshRenderersFromSceneDataAreDrawnAtTheirObjectsPose) {
  render::registerComponents();
  engine::Runtime runtime(engine::RuntimeOptions{});
  runtime.buildFromData(engine::Json::parse(R"([
    {"name": "Toy", "position": [0, 0, 100], "rotation": {"euler": [0, 30, 0]}, "components": [
      {"type": "MeshRenderer",
       "material": {"color": [1, 0, 0], "lit": false},
       "mesh": {"parts": [
         {"shape": "box", "size": [20, 10, 10], "position": [-15, 0, 0]},
         {"shape": "sphere", "radius": 6, "position": [15, 0, 0],
          "material": {"color": [0, 0, 1], "lit": false}}]}}]},
    {"name": "Hidden", "active": false, "position": [0, 30, 100], "components": [
      {"type": "MeshRenderer", "mesh": {"shape": "box", "size": [10, 10, 10]},
       "material": {"color": [0, 1, 0], "lit": false}}]},
    {"name": "Sun", "rotation": {"euler": [90, 0, 0]}, "components": [
      {"type": "Light", "intensity": 0.6, "ambient": [0.2, 0.2, 0.2]}]}
  ])"),
                        nullptr, "test scene");
  const render::Scene3D scene = render::collectScene(runtime);
  ASSERT_EQ(scene.items.size(), 2u) << "the inactive object's renderer is left out";
  EXPECT_NEAR(scene.lighting.direction.y, -1, 1e-5f) << "the light shines along its object's +Z";
  EXPECT_FLOAT_EQ(scene.lighting.intensity, 0.6f);

  const render::CameraView view = straightAhead(128);
  render::OffscreenTarget target(128, 128, render::OffscreenTarget::Contents::Color);
  renderer().draw(target, view, scene);
  const rendertest::Picture p = rendertest::readBack(target);
  engine::Transform& toy = runtime.find("Toy")->transform();
  const struct {
    Vec3 local;
    int r, b;
  } parts[] = {{{-15, 0, 0}, 255, 0}, {{15, 0, 0}, 0, 255}};
  for (const auto& part : parts) {
    // The part's middle goes through the object's turn and move and then through the camera. With
    // the turn of 30 degrees it lies 15 * cos(30) = 13 units to the side; without it, it would lie
    // at 15.
    const auto expected = view.worldToPixel(toy.transformPoint(part.local));
    const auto found =
        rendertest::centroid(p, [&](render::Color32 c) { return rendertest::near(c, part.r, 0, part.b); });
    ASSERT_TRUE(expected && found);
    EXPECT_NEAR(found->x, expected->x, 1.0f);
    EXPECT_NEAR(found->y, expected->y, 1.0f);
  }
  // Hidden would be the one green thing in the picture, so no green pixel may be found.
  EXPECT_FALSE(rendertest::centroid(p, [](render::Color32 c) { return c.g > 100; }));
}

}  // namespace
