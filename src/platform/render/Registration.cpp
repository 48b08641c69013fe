/*
 * Connects the render components to the engine's type registry. Two codecs carry mesh descriptions
 * and camera intrinsics to and from JSON through the RenderJson functions, and registerComponents
 * lists each component with its fields.
 */
#include "platform/engine/Runtime.h"
#include "platform/engine/Types.h"
#include "platform/render/Render.h"
#include "platform/render/RenderFields.h"
#include "platform/render/RenderJson.h"

// Both codecs stand ahead of registerComponents, because a template specialisation must be
// declared before the first use that would instantiate it.
template <>
struct engine::FieldCodec<render::MeshDescription> {
  static void read(const Json& j, render::MeshDescription& out, LoadContext* ctx) {
    // The context supplies the assets folder against which relative texture names in part
    // materials are resolved.
    out = render::meshFromJson(j, render::assetsDirOf(ctx));
  }
  static Json write(const render::MeshDescription& mesh, SaveContext*) { return render::meshJson(mesh); }
};
template <>
struct engine::FieldCodec<render::CameraIntrinsics> {
  static void read(const Json& j, render::CameraIntrinsics& out, LoadContext*) { out = render::intrinsicsFromJson(j); }
  static Json write(const render::CameraIntrinsics& k, SaveContext*) { return render::intrinsicsJson(k); }
};

namespace render {

void registerComponents() {
  // Field names are strings separate from the member pointers, so renaming a member leaves its
  // registered name as it was.
  engine::types().registerModule("render", [](engine::TypeRegistry& t) {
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
  });
}

}  // namespace render
