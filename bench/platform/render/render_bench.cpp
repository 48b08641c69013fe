// Frames per second of a 640 x 480 colour and depth picture of a textured floor with 40 boxes,
// drawn and read back on the headless context (2 rasteriser threads unless LP_NUM_THREADS says
// otherwise). With a file name, also writes the picture measured as PNG.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/render/GlContext.h"
#include "platform/render/Png.h"
#include "platform/render/Renderer.h"
#include "support/Timing.h"

// Builds one fixed scene, draws it a few times untimed, then times 200 repeats of draw, colour
// read and depth read into the same buffers and prints the median. The context is declared before
// the renderer and the target, so it is current before they are made and is destroyed after them.
int main(int argc, char** argv) {
  render::HeadlessGlContext context;
  render::Renderer renderer;
  std::printf("renderer: %s, %s threads\n", context.rendererName(),
              std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "?");

  render::Scene3D scene;
  render::SurfaceMaterial floor;
  floor.texture = render::ProceduralTexture{render::TexturePattern::Wood, 3, 512, {}};
  floor.tiling = {4, 4};
  scene.items.push_back(
      {render::sharedMesh(render::MeshShape::plane({400, 400})), render::Matrix4x4::translate({0, 0, 150}), floor});
  // Eight rows of five: i % 5 gives x from -150 to 150, i / 5 gives z from 20 to 265. Box 7 lands
  // at x = 0, z = 55, turned 91 degrees.
  for (int i = 0; i < 40; ++i) {
    render::SurfaceMaterial box;
    box.color = {0.3f + 0.015f * static_cast<float>(i), 0.5f, 0.8f - 0.015f * static_cast<float>(i), 1};
    const float x = -150 + 75 * static_cast<float>(i % 5), z = 20 + 35 * static_cast<float>(i / 5);
    scene.items.push_back(
        {render::sharedMesh(render::MeshShape::box({12, 10, 12})),
         render::Matrix4x4::TRS({x, 5, z}, engine::Quat::euler(0, 13.0f * static_cast<float>(i), 0), {1, 1, 1}), box});
  }
  const engine::Vec3 eye{0, 120, -140};
  const render::CameraView view{eye, engine::Quat::lookRotation(engine::Vec3{0, 0, 120} - eye),
                                render::CameraIntrinsics::fromVerticalFov(48, 640, 480), 1, 2000};

  render::OffscreenTarget target(640, 480);
  // One element per pixel, allocated outside the timed work and overwritten by each frame.
  std::vector<render::Color32> color(640 * 480);
  std::vector<float> depth(640 * 480);
  // GL may queue drawing, so reading the pixels back makes the measured time include finishing the
  // picture.
  const auto frame = [&] {
    renderer.draw(target, view, scene, {.background = {0.1f, 0.1f, 0.1f, 1}, .flipRows = true});
    target.readColor(color);
    target.readDepth(depth);
  };
  for (int i = 0; i < 10; ++i) frame();  // shaders compiled, textures uploaded
  const double ms = bench::medianMilliseconds(200, frame);
  // The rate comes from the median: 8 ms would print as 125 frames/s.
  std::printf(
      "bench_render: 640 x 480 colour + depth, floor and 40 boxes, drawn and read back: %.2f ms, %.0f frames/s\n", ms,
      1000.0 / ms);
  std::printf("target: the simulated room's camera needs a frame and its depth at 100 frames/s or more\n");
  if (argc > 1) {
    render::Texture2D picture(640, 480);
    // Drawn again, untimed and without flipRows, since the timed frames ask for the opposite row
    // order.
    renderer.draw(target, view, scene, {.background = {0.1f, 0.1f, 0.1f, 1}});
    target.readColor(picture);
    render::savePng(picture, argv[1]);
  }
  return 0;
}
