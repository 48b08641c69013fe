#pragma once
// The field codecs of the render value types that other libraries' components hold too (a
// material), for registration code only (it includes the JSON library through Types.h).
#include <filesystem>

#include "platform/engine/Runtime.h"
#include "platform/engine/Types.h"
#include "platform/render/RenderJson.h"
#include "platform/render/SurfaceMaterial.h"

namespace render {

// Where data's file names (textures, meshes) are found: the assets folder of the runtime reading.
inline std::filesystem::path assetsDirOf(engine::LoadContext* ctx) {
  return ctx ? ctx->runtime().assetsDir() : std::filesystem::path();
}

}  // namespace render

template <>
struct engine::FieldCodec<render::SurfaceMaterial> {
  static void read(const Json& j, render::SurfaceMaterial& out, LoadContext* ctx) {
    out = render::materialFromJson(j, render::assetsDirOf(ctx));
  }
  static Json write(const render::SurfaceMaterial& material, SaveContext*) { return render::materialJson(material); }
};

// A texture as a material's "texture" entry gives it: a PNG file or a procedural pattern.
template <>
struct engine::FieldCodec<render::TextureSource> {
  static void read(const Json& j, render::TextureSource& out, LoadContext* ctx) {
    out = render::materialFromJson(Json{{"texture", j}}, render::assetsDirOf(ctx)).texture;
  }
  static Json write(const render::TextureSource& texture, SaveContext*) {
    render::SurfaceMaterial material;
    material.texture = texture;
    return render::materialJson(material).value("texture", Json());
  }
};
