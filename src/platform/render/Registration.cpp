#include "platform/engine/Runtime.h"
#include "platform/engine/Types.h"
#include "platform/render/JsonReaders.h"
#include "platform/render/Render.h"

namespace {

std::filesystem::path assetsDirOf(engine::LoadContext* ctx) {
  return ctx ? ctx->runtime().assetsDir() : std::filesystem::path();
}

}  // namespace

template <>
struct engine::FieldReader<render::MeshDescription> {
  static void read(const Json& j, render::MeshDescription& out, LoadContext* ctx) {
    out = render::meshFromJson(j, assetsDirOf(ctx));
  }
};
template <>
struct engine::FieldReader<render::SurfaceMaterial> {
  static void read(const Json& j, render::SurfaceMaterial& out, LoadContext* ctx) {
    out = render::materialFromJson(j, assetsDirOf(ctx));
  }
};
template <>
struct engine::FieldReader<render::CameraIntrinsics> {
  static void read(const Json& j, render::CameraIntrinsics& out, LoadContext*) { out = render::intrinsicsFromJson(j); }
};

namespace render {

void registerComponents() {
  auto& t = engine::types();
  t.component<Camera>("Camera")
      .field("fieldOfView", &Camera::fieldOfView)
      .field("focalLength", &Camera::focalLength)
      .field("sensorHeight", &Camera::sensorHeight)
      .field("intrinsics", &Camera::intrinsics)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("depth", &Camera::depth)
      .field("backgroundColor", &Camera::backgroundColor);
  t.component<CameraBackground>("CameraBackground");
  t.component<MeshRenderer>("MeshRenderer")
      .field("mesh", &MeshRenderer::mesh)
      .field("material", &MeshRenderer::material);
  t.component<Light>("Light")
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("ambient", &Light::ambient);
}

}  // namespace render
